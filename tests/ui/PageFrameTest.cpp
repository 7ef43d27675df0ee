#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ShownApp.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

using test::expectColourNear;

// A body that counts the presses that reach it.
class PressCountingBody : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class PageFrameTest : public test::ShownAppTest {
protected:
    void TearDown() override { PageTopBar::setSettingsPageFactory({}); }

    // A pushed page made of a frame around `body`, shown and built.
    PageFrame& pushFrame(PageBarValues values, QWidget* body = nullptr,
                         Navigator::Completion done = {}) {
        auto frame =
            std::make_unique<PageFrame>(body != nullptr ? body : new QWidget, std::move(values));
        PageFrame& shown = *frame;
        navigator().pushPage(std::move(frame), std::move(done));
        test::settle();
        return shown;
    }

    // A point of the refresh icon where the picture is fully opaque, in the
    // button's coordinates: there a grab shows the tint itself.
    static QPoint opaqueRefreshPoint(const IconButton& button) {
        const QImage picture = QImage(QString::fromLatin1(PageTopBar::refreshImage))
                                   .convertToFormat(QImage::Format_ARGB32)
                                   .scaled(34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_FALSE(picture.isNull());
        const QPoint corner =
            button.contentsRect().topLeft() + QPoint((button.contentsRect().width() - 34) / 2,
                                                     (button.contentsRect().height() - 34) / 2);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Away from the edge of the stroke, so smoothing does not
                // reach it.
                bool inside = true;
                for (int dy = -1; dy <= 1 && inside; ++dy) {
                    for (int dx = -1; dx <= 1 && inside; ++dx) {
                        const QPoint p(x + dx, y + dy);
                        inside = picture.rect().contains(p) && qAlpha(picture.pixel(p)) == 255;
                    }
                }
                if (inside) {
                    return corner + QPoint(x, y);
                }
            }
        }
        ADD_FAILURE() << "no opaque pixel in the refresh picture";
        return corner;
    }
};

struct BarRow {
    const char* page;
    PageBarValues values;
    bool back;
    bool users;
    bool refresh;
    bool settings;
    const char* usersText;
};

// What each page passes, and what its bar then shows.
TEST_F(PageFrameTest, EachPageShowsTheItemsOfItsRowInBothLayoutModes) {
    const std::vector<BarRow> rows{
        {"connect", pageBar::connectPage(true, [] {}), false, false, true, true, ""},
        {"home-remote", pageBar::homePage(true, UsersCount{3}), false, true, false, true,
         "Users: 3"},
        {"home-local", pageBar::homePage(false, std::nullopt), false, false, false, true, ""},
        {"zone-scenes-remote", pageBar::zoneScenesPage(true, std::nullopt), false, true, false,
         true, "Users: -"},
        {"brond", pageBar::brondPage(), false, false, false, true, ""},
        {"scene-panel-remote", pageBar::scenePanel(true, UsersCount{12}), true, true, false, false,
         "Users: 12"},
        {"scene-panel-local", pageBar::scenePanel(false, std::nullopt), true, false, false, false,
         ""},
        {"settings", pageBar::settingsPage(), true, false, false, false, ""},
    };
    for (const BarRow& row : rows) {
        SCOPED_TRACE(row.page);
        // The table itself: flags as the pages pass them.
        EXPECT_EQ(row.values.showBack, row.back);
        EXPECT_EQ(row.values.showUsers, row.users);
        EXPECT_EQ(row.values.showRefresh, row.refresh);
        EXPECT_EQ(row.values.showSettings, row.settings);
        EXPECT_TRUE(row.values.refreshEnabled);

        PageFrame& frame = pushFrame(row.values);
        PageTopBar& bar = frame.topBar();
        for (const int height : {600, 800}) {
            const QString mode = useLayout(height);
            SCOPED_TRACE(mode.toStdString());
            EXPECT_EQ(bar.geometry(), QRect(0, 20, 1024, 60));
            EXPECT_EQ(frame.body()->geometry().top(), row.back ? 0 : 80);
            EXPECT_EQ(frame.body()->geometry().bottom(), height - 1);
            EXPECT_EQ(bar.backButton().isVisible(), row.back);
            EXPECT_EQ(bar.usersBadge().isVisible(), row.users);
            EXPECT_EQ(bar.refreshButton().isVisible(), row.refresh);
            EXPECT_EQ(bar.settingsButton().isVisible(), row.settings);
            if (row.users) {
                EXPECT_EQ(bar.usersText().toStdString(), row.usersText);
            }
            EXPECT_EQ(bar.shownTitle(), QString());
            test::grabToFile(*window,
                             QStringLiteral("frame-%1-%2").arg(QLatin1String(row.page), mode));
        }
        navigator().pop();
        test::settle();
        useLayout(600);
    }
}

TEST_F(PageFrameTest, TheFrameShowsNoTitleAndKeepsTheBackArrowClosingThePage) {
    bool backRan = false;
    PageBarValues values = pageBar::scenePanel(false, std::nullopt);
    values.title = QStringLiteral("Living room");
    values.onBack = [&] { backRan = true; };
    std::vector<QVariant> results;
    PageFrame& frame =
        pushFrame(values, nullptr, [&](const QVariant& result) { results.push_back(result); });
    EXPECT_EQ(frame.values().title, QStringLiteral("Living room"));
    EXPECT_EQ(frame.topBar().values().title, QString());
    EXPECT_FALSE(frame.topBar().values().onBack);
    EXPECT_EQ(frame.topBar().shownTitle(), QString());

    GlyphButton& back = frame.topBar().backButton();
    EXPECT_EQ(back.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(back.colour(), theme::color(0xFF7A6188));
    test::tap(back, back.rect().center());
    EXPECT_FALSE(backRan);
    EXPECT_EQ(navigator().depth(), 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QVariant(true));
}

TEST_F(PageFrameTest, RefreshIsAccentAndTappableOnlyWhileEnabled) {
    int refreshes = 0;
    PageFrame& frame = pushFrame(pageBar::connectPage(true, [&] { ++refreshes; }));
    IconButton& refresh = frame.topBar().refreshButton();
    const QPoint sample = opaqueRefreshPoint(refresh);
    const auto shownColour = [&] {
        const QImage grab = test::grabToFile(*window, QStringLiteral("frame-refresh"));
        return test::pixelAt(grab, refresh.mapTo(window.get(), sample));
    };

    expectColourNear(shownColour(), 0xFF7A6188, 1, "enabled");
    EXPECT_EQ(refresh.cursor().shape(), Qt::PointingHandCursor);
    test::tap(refresh, refresh.rect().center());
    EXPECT_EQ(refreshes, 1);

    // While polling.
    frame.setValues(pageBar::connectPage(false, [&] { ++refreshes; }));
    test::settle();
    expectColourNear(shownColour(), 0xFF796F86, 1, "disabled");
    EXPECT_EQ(refresh.cursor().shape(), Qt::ArrowCursor);
    test::tap(refresh, refresh.rect().center());
    EXPECT_EQ(refreshes, 1);
    test::grabToFile(*window, QStringLiteral("frame-refresh-disabled"));

    frame.setValues(pageBar::connectPage(true, [&] { ++refreshes; }));
    test::settle();
    expectColourNear(shownColour(), 0xFF7A6188, 1, "enabled again");
    test::tap(refresh, refresh.rect().center());
    EXPECT_EQ(refreshes, 2);
}

TEST_F(PageFrameTest, SettingsOpensItsPageAboveAndThatPagesBackReturns) {
    QPointer<PageFrame> made;
    PageTopBar::setSettingsPageFactory([&] {
        auto page = std::make_unique<PageFrame>(new QWidget, pageBar::settingsPage());
        made = page.get();
        return page;
    });
    PageFrame& frame = pushFrame(pageBar::brondPage());
    IconButton& settings = frame.topBar().settingsButton();
    EXPECT_EQ(settings.cursor().shape(), Qt::PointingHandCursor);
    test::tap(settings, settings.rect().center());
    ASSERT_EQ(navigator().depth(), 3);
    ASSERT_TRUE(made);
    EXPECT_EQ(navigator().topContent(), made.data());
    EXPECT_EQ(navigator().topKind(), Navigator::RouteKind::page);

    GlyphButton& back = made->topBar().backButton();
    test::tap(back, back.rect().center());
    EXPECT_EQ(navigator().depth(), 2);
    EXPECT_EQ(navigator().topContent(), &frame);
    test::settle();
    EXPECT_FALSE(made);
}

TEST_F(PageFrameTest, WithoutASettingsPageTheIconOpensAnEmptyPageThatGoesBack) {
    // The fixture installs the program's page; this is the bar on its own.
    PageTopBar::setSettingsPageFactory({});
    PageFrame& frame = pushFrame(pageBar::homePage(false, std::nullopt));
    IconButton& settings = frame.topBar().settingsButton();
    test::tap(settings, settings.rect().center());
    ASSERT_EQ(navigator().depth(), 3);
    auto* opened = qobject_cast<PageFrame*>(navigator().topContent());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->values().showBack);
    test::tap(opened->topBar().backButton(), opened->topBar().backButton().rect().center());
    EXPECT_EQ(navigator().depth(), 2);
}

// With a back arrow the body starts at the top edge, under the bar: between
// the bar's items the presses are the body's.
TEST_F(PageFrameTest, PressesBetweenTheBarsItemsReachTheBodyUnderIt) {
    auto* body = new PressCountingBody;
    PageFrame& frame = pushFrame(pageBar::scenePanel(true, UsersCount{1}), body);
    PageTopBar& bar = frame.topBar();
    test::tap(bar, QPoint(bar.width() / 2, bar.height() / 2));
    EXPECT_EQ(body->presses, 1);
    test::tap(bar.usersBadge(), bar.usersBadge().rect().center());
    EXPECT_EQ(body->presses, 1);
    EXPECT_EQ(navigator().depth(), 2);
}

// --- Colour dot ---

TEST(ColourDot, InABoxEightWideAndTwentyHighIsACircleEightAcross) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, theme::color(0xFF000000));
    window.setPalette(palette);
    window.resize(40, 40);
    auto* dot = new ColourDot(theme::color(0xFF31FF00), false, &window);
    dot->setGeometry(10, 10, 8, 20);
    test::showAndWait(window);
    EXPECT_EQ(dot->circle(), QRectF(0, 6, 8, 8));
    const QImage grab = test::grabToFile(window, QStringLiteral("colour-dot-8x20"));
    // Down the middle column: the circle from row 6 to row 13 of the box.
    for (int y = 0; y < 20; ++y) {
        const QColor shown = test::pixelAt(grab, QPoint(10 + 4, 10 + y));
        SCOPED_TRACE(y);
        if (y >= 6 && y <= 13) {
            EXPECT_GT(shown.green(), 0x80);
        } else {
            expectColourNear(shown, 0xFF000000, 0, "outside");
        }
    }
    // Across the middle row: eight pixels wide, nothing beside.
    expectColourNear(test::pixelAt(grab, QPoint(10 + 4, 20)), 0xFF31FF00, 0, "centre");
    EXPECT_GT(test::pixelAt(grab, QPoint(10, 20)).green(), 0x80);
    EXPECT_GT(test::pixelAt(grab, QPoint(17, 20)).green(), 0x80);
    expectColourNear(test::pixelAt(grab, QPoint(9, 20)), 0xFF000000, 0, "left of it");
    expectColourNear(test::pixelAt(grab, QPoint(18, 20)), 0xFF000000, 0, "right of it");
}

TEST(ColourDot, ARingedDotHasARingFifteenPercentOfItsDiameterInside) {
    QWidget window;
    window.resize(220, 110);
    auto* ringed = new ColourDot(theme::color(0xFFFFFB00), true, &window);
    ringed->setGeometry(0, 0, 100, 100);
    auto* plain = new ColourDot(theme::color(0xFFFFFB00), false, &window);
    plain->setGeometry(110, 0, 100, 100);
    test::showAndWait(window);
    const QImage grab = test::grabToFile(window, QStringLiteral("colour-dot-ringed"));
    // The ring is 15 px wide from the circle's edge inwards.
    expectColourNear(test::pixelAt(grab, QPoint(50, 3)), 0xFF44364B, 0, "ring, top");
    expectColourNear(test::pixelAt(grab, QPoint(50, 12)), 0xFF44364B, 0, "ring, inner part");
    expectColourNear(test::pixelAt(grab, QPoint(50, 17)), 0xFFFFFB00, 0, "inside the ring");
    expectColourNear(test::pixelAt(grab, QPoint(50, 50)), 0xFFFFFB00, 0, "centre");
    expectColourNear(test::pixelAt(grab, QPoint(96, 50)), 0xFF44364B, 0, "ring, right");
    expectColourNear(test::pixelAt(grab, QPoint(160, 3)), 0xFFFFFB00, 0, "no ring");
}

// --- Dialog text field ---

class DialogTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, theme::color(0xFF1A161C));
        window.setPalette(palette);
        window.resize(300, 80);
    }

    DialogTextField& addField(DialogTextField::Options options) {
        auto* field = new DialogTextField(std::move(options), &window);
        field->setGeometry(10, 10, 280, 48);
        field->show();
        return *field;
    }

    // Whether some pixel of `area` in `grab` is within `tolerance` of
    // `colour`.
    static bool shows(const QImage& grab, const QRect& area, QRgb colour, int tolerance) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = test::pixelAt(grab, QPoint(x, y));
                if (std::abs(c.red() - qRed(colour)) <= tolerance &&
                    std::abs(c.green() - qGreen(colour)) <= tolerance &&
                    std::abs(c.blue() - qBlue(colour)) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    QWidget window;
};

// The label in the first 60 px of the field, the text in the last 60 px.
TEST_F(DialogTextFieldTest, EnabledAndDisabledFieldsShowTheirFillLabelAndTextColours) {
    struct Row {
        bool enabled;
        QRgb fill;
        QRgb label;
        QRgb text;
        // Colours that must not show: at the start, and at the end.
        QRgb notAtStart;
        std::optional<QRgb> notAtEnd;
        const char* grab;
    };
    const std::vector<Row> rows{
        {true, 0xFF4D3E55, 0xFF796F86, 0xFFFFFFFF, 0xFFFFFFFF, std::nullopt,
         "dialog-field-enabled"},
        // Black at 12 % over the window's 0xFF1A161C.
        {false, 0xFF171319, 0xFF4D3E55, 0xFF4D3E55, 0xFF796F86, 0xFFFFFFFF,
         "dialog-field-disabled"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.grab);
        DialogTextField& field = addField({.label = QStringLiteral("Port"),
                                           .hint = QStringLiteral("2431"),
                                           .keyboard = DialogKeyboard::digits,
                                           .enabled = row.enabled});
        field.setText(QStringLiteral("8080"));
        test::showAndWait(window);
        EXPECT_EQ(field.editor().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const QImage grab = test::grabToFile(window, QString::fromLatin1(row.grab));
        expectColourNear(test::pixelAt(grab, QPoint(10 + 6, 10 + 24)), row.fill, 1, "fill");
        const QRect start(10, 10, 60, 48);
        const QRect end(10 + 280 - 60, 10, 60, 48);
        EXPECT_TRUE(shows(grab, start, row.label, 3));
        EXPECT_TRUE(shows(grab, end, row.text, 3));
        EXPECT_FALSE(shows(grab, start, row.notAtStart, 6));
        if (row.notAtEnd) {
            EXPECT_FALSE(shows(grab, end, *row.notAtEnd, 60));
        }
        // The corners are round.
        expectColourNear(test::pixelAt(grab, QPoint(10, 10)), 0xFF1A161C, 8, "corner");
        delete &field;
    }
}

TEST_F(DialogTextFieldTest, TypingReportsEachChangeButSetTextDoesNot) {
    std::vector<QString> changes;
    DialogTextField& field =
        addField({.label = QStringLiteral("Port"),
                  .onChanged = [&](const QString& text) { changes.push_back(text); }});
    field.setText(QStringLiteral("2431"));
    test::showAndWait(window);
    EXPECT_TRUE(changes.empty());
    field.editor().setFocus();
    field.editor().setCursorPosition(4);
    QTest::keyClick(&field.editor(), Qt::Key_Backspace);
    QTest::keyClick(&field.editor(), '7');
    EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("243"), QStringLiteral("2437")}));
}

TEST_F(DialogTextFieldTest, ADisabledFieldTakesNoInput) {
    int changes = 0;
    DialogTextField& field = addField({.label = QStringLiteral("Port"),
                                       .enabled = false,
                                       .onChanged = [&](const QString&) { ++changes; }});
    field.setText(QStringLiteral("8080"));
    test::showAndWait(window);
    test::tap(field, QPoint(240, 24));
    QTest::keyClick(window.windowHandle(), '1');
    test::settle();
    EXPECT_FALSE(field.editor().hasFocus());
    EXPECT_EQ(field.text(), QStringLiteral("8080"));
    EXPECT_EQ(changes, 0);
}

TEST_F(DialogTextFieldTest, TheCursorIsTwoWideInTheCursorColourAfterTheText) {
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    DialogTextField& field = addField({.label = QStringLiteral("IP")});
    test::showAndWait(window);
    window.activateWindow();
    field.editor().setFocus();
    test::settle();
    test::typeText(field, QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(field.editor().hasFocus());
    const QRectF cursor = field.editor().shownCursor();
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_EQ(cursor.width(), 2.0);
    const QImage grab = test::grabToFile(window, QStringLiteral("dialog-field-cursor"));
    const QPoint at =
        field.editor().mapTo(&window, QPoint(qRound(cursor.left()), qRound(cursor.center().y())));
    expectColourNear(test::pixelAt(grab, at), 0xFFBFAFC7, 0, "cursor");
    expectColourNear(test::pixelAt(grab, at + QPoint(1, 0)), 0xFFBFAFC7, 0, "cursor, right");
    // At the end of the field, after the text.
    EXPECT_GT(at.x(), 10 + 280 - 12 - 6);
    QApplication::setCursorFlashTime(flash);
}

}  // namespace
}  // namespace qr
