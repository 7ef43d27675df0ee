#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <vector>

#include "ui/kit/Navigator.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

// A dialog box with one button that closes its own route after running its
// callback, as the program's dialogs do.
class TestDialog : public QWidget {
public:
    explicit TestDialog(std::function<void()> onOk) : onOk_(std::move(onOk)) {
        auto* layout = new QVBoxLayout(this);
        button_ = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(button_);
        QObject::connect(button_, &QPushButton::clicked, this, [this] {
            if (onOk_) {
                onOk_();
            }
            Navigator::of(this)->popRoute(this, true);
        });
    }
    QSize sizeHint() const override { return {300, 120}; }
    QPushButton* button() const { return button_; }

private:
    std::function<void()> onOk_;
    QPushButton* button_;
};

// TestDialog has no meta-object of its own, so it is told apart by type.
int dialogsIn(const QWidget& root) {
    int count = 0;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        count += dynamic_cast<TestDialog*>(widget) != nullptr ? 1 : 0;
    }
    return count;
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigator.resize(1024, 600);
        navigator.push(std::make_unique<QWidget>(), {});
        test::showAndWait(navigator);
    }

    // Where a route's result goes, with the number of deliveries.
    Navigator::Completion recordInto(std::vector<QVariant>& results) {
        return [&results](const QVariant& result) { results.push_back(result); };
    }

    Navigator navigator;
};

TEST_F(NavigatorTest, BackPopsPagesByEveryBackInputButNeverTheFirst) {
    std::vector<QVariant> results;
    for (int input = 0; input < 3; ++input) {
        navigator.pushPage(std::make_unique<QWidget>(), recordInto(results));
        test::settle();
        ASSERT_EQ(navigator.depth(), 2);
        QWidget& top = *navigator.topContent();
        switch (input) {
            case 0:
                test::pressKey(top, Qt::Key_Escape);
                break;
            case 1:
                test::pressKey(top, Qt::Key_Back);
                break;
            default:
                test::pressMouseBack(top, {100, 100});
                break;
        }
        EXPECT_EQ(navigator.depth(), 1) << "input " << input;
    }
    // Back gives no result; each opener heard once.
    ASSERT_EQ(results.size(), 3u);
    for (const QVariant& result : results) {
        EXPECT_FALSE(result.isValid());
    }
    test::pressKey(navigator, Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, ResultReachesTheOpenerAfterThePopReturns) {
    std::vector<QVariant> results;
    auto page = std::make_unique<QWidget>();
    QWidget* content = page.get();
    navigator.pushPage(std::move(page), recordInto(results));
    ASSERT_TRUE(navigator.popRoute(content, true));
    EXPECT_TRUE(results.empty()) << "delivered inside the pop";
    test::settle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QVariant(true));
}

TEST_F(NavigatorTest, RefusingDialogStaysOnBackAndOutsideTapsAndClosesByItsButton) {
    bool okRan = false;
    std::vector<QVariant> results;
    auto dialog = std::make_unique<TestDialog>([&] { okRan = true; });
    TestDialog* box = dialog.get();
    navigator.showDialog(std::move(dialog), recordInto(results));
    test::settle();
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(box->size(), QSize(300, 120));
    EXPECT_EQ(box->geometry().center(), QRect(0, 0, 1024, 600).center());

    test::pressKey(*box, Qt::Key_Escape);
    test::pressMouseBack(navigator, {20, 20});
    test::tap(navigator, {20, 20});  // the barrier
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(results.empty());

    // The barrier darkens the page below.
    const QImage grab = test::grabToFile(navigator, QStringLiteral("navigator-dialog"));
    EXPECT_LT(test::pixelAt(grab, {20, 20}).lightness(), 128);

    test::tap(*box->button(), box->button()->rect().center());
    EXPECT_TRUE(okRan);
    EXPECT_EQ(navigator.depth(), 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QVariant(true));
}

TEST_F(NavigatorTest, DismissibleDialogClosesOnAnOutsideTapButNotOnAnInsideOne) {
    std::vector<QVariant> results;
    auto dialog = std::make_unique<QWidget>();
    dialog->setMinimumSize(200, 100);
    QWidget* box = dialog.get();
    navigator.showDialog(std::move(dialog), recordInto(results), true);
    test::settle();
    test::tap(*box, {5, 5});
    EXPECT_EQ(navigator.depth(), 2);
    test::tap(navigator, {20, 20});
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(NavigatorTest, PopUntilFirstClosesEverythingWithoutTheirCallbacks) {
    std::vector<QVariant> pageResults;
    std::vector<QVariant> dialogResults;
    bool okRan = false;
    navigator.pushPage(std::make_unique<QWidget>(), recordInto(pageResults));
    navigator.showDialog(std::make_unique<TestDialog>([&] { okRan = true; }),
                         recordInto(dialogResults));
    navigator.showDialog(std::make_unique<TestDialog>([&] { okRan = true; }),
                         recordInto(dialogResults));
    ASSERT_EQ(navigator.depth(), 4);
    EXPECT_EQ(dialogsIn(navigator), 2);

    navigator.popUntilFirst();
    test::settle();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(okRan);
    // The openers hear that their routes ended, without a result.
    ASSERT_EQ(pageResults.size(), 1u);
    EXPECT_FALSE(pageResults[0].isValid());
    ASSERT_EQ(dialogResults.size(), 2u);
    EXPECT_FALSE(dialogResults[0].isValid());
    EXPECT_FALSE(dialogResults[1].isValid());
    test::settle();
    EXPECT_EQ(dialogsIn(navigator), 0);
}

TEST_F(NavigatorTest, PoppedPageStatesStopListeningAtOnce) {
    ValueNotifier<int> value{0};
    int calls = 0;
    auto page = std::make_unique<PageState>();
    page->listen(value, [&] { ++calls; });
    navigator.pushPage(std::move(page));
    navigator.pop();
    // Still waiting for deletion, but already deaf.
    value.setValue(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(NavigatorTest, MessageDialogsWaitForTheirViewAndAreDismissible) {
    navigator.showMessageDialog({"Error", "Something went bad. Please try again."});
    EXPECT_EQ(navigator.depth(), 1);
    std::vector<std::string> shown;
    navigator.setMessageDialogBuilder([&](const MessageDialogContent& content) {
        shown.push_back(content.title + "|" + content.message);
        return std::make_unique<QWidget>();
    });
    AppNavigator& key = navigator;
    key.showMessageDialog({"Error", "Something went bad. Please try again."});
    ASSERT_EQ(shown, std::vector<std::string>{"Error|Something went bad. Please try again."});
    EXPECT_EQ(navigator.topKind(), Navigator::RouteKind::dialog);
    key.maybePop();
    EXPECT_EQ(navigator.depth(), 1);
}

}  // namespace
}  // namespace qr
