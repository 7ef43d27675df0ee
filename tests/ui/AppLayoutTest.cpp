#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

TEST(AppLayout, HeightRuleAndItsTextForm) {
    struct Case {
        double height;
        LayoutType expected;
    };
    const Case cases[] = {
        {600, LayoutType::landscapeHorizontal},
        {750, LayoutType::landscapeHorizontal},
        {750.5, LayoutType::landscapeVertical},
        {751, LayoutType::landscapeVertical},
        {0, LayoutType::landscapeHorizontal},
        {std::numeric_limits<double>::quiet_NaN(), LayoutType::landscapeVertical},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppLayout::typeForHeight(c.height), c.expected) << c.height;
    }
    EXPECT_EQ(LayoutType(LayoutType::landscapeVertical).text(), "LayoutType.landscapeVertical");
}

// The main window's resizes drive the mode, before the pages lay out: a page
// reading the mode in its own resize already sees the new one.
class ModeReader : public QWidget {
public:
    using QWidget::QWidget;
    LayoutType seen = LayoutType::portrait;

protected:
    void resizeEvent(QResizeEvent*) override { seen = AppLayout::instance().layoutType(); }
};

TEST(AppLayout, FollowsEveryResizeOfTheMainWindow) {
    test::FakeServices fakes;
    MainWindow window(test::placeholderShellPages());
    auto reader = std::make_unique<ModeReader>();
    ModeReader* page = reader.get();
    window.remoteApp().navigator().pushPage(std::move(reader));
    test::showAndWait(window);

    struct Step {
        int height;
        LayoutType expected;
        double picked;
    };
    const Step steps[] = {
        {600, LayoutType::landscapeHorizontal, 475}, {750, LayoutType::landscapeHorizontal, 475},
        {751, LayoutType::landscapeVertical, 51},    {800, LayoutType::landscapeVertical, 51},
        {700, LayoutType::landscapeHorizontal, 475},
    };
    for (const Step& step : steps) {
        window.resize(1024, step.height);
        test::settle();
        EXPECT_EQ(AppLayout::instance().layoutType(), step.expected) << step.height;
        EXPECT_EQ(page->seen, step.expected) << step.height;
        EXPECT_EQ(AppLayout::instance().pick({.landscapeVertical = 51, .landscapeHorizontal = 475}),
                  step.picked)
            << step.height;
    }
}

TEST(AppLayout, PickWithoutTheValueOfTheModeInForceGivesZero) {
    AppLayout::instance().updateFromWindowHeight(600);
    EXPECT_EQ(AppLayout::instance().pick({.landscapeVertical = 51}), 0.0);
    AppLayout::instance().updateFromWindowHeight(900);
    EXPECT_EQ(AppLayout::instance().pick({.landscapeVertical = 51}), 51.0);
}

}  // namespace
}  // namespace qr
