/*
 * Tests for a set of Qt UI controls: a notice bar, a progress ring, line-limited text, a popup
 * menu, a switch and picture and glyph buttons. Each test puts its control on a shown window
 * filled with one flat backdrop colour. It then checks geometry, callbacks and cursors, and reads
 * single pixels from a window grab to check the painting. Timed behaviour (the notice bar's
 * timeout and the ring's animation) runs on a `test::ManualScheduler`, so `advance` moves the
 * clock by exact milliseconds and no test waits on wall time. The scheduler must outlive the
 * controls that hold its alarms, so each such test declares it before the window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "support/ManualScheduler.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/NoticeBar.hpp"
#include "ui/controls/PopupMenu.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/controls/Switch.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

// The flat fill of every test window; pixel checks use it for spots where no control should have
// painted.
constexpr QRgb backdrop = 0xFF1A161C;

// A shown top-level window in one flat colour, for the controls to sit on.
std::unique_ptr<QWidget> shownWindow(QSize size = {640, 400}) {
    auto window = std::make_unique<QWidget>();
    // Without auto-fill the palette's Window colour is not painted, and backdrop pixels would not
    // match `backdrop`.
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, theme::color(backdrop));
    window->setPalette(palette);
    window->resize(size);
    // Shown and waited on before returning, so grabs and geometry read by the caller reflect a
    // mapped window.
    test::showAndWait(*window);
    return window;
}

// Each channel within `tolerance` of the expected one.
void expectNear(const QColor& actual, QRgb expected, int tolerance, const char* where) {
    // Labels any failing channel with `where`, so a failed pixel check names the spot it sampled.
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.alpha(), qAlpha(expected), tolerance);
    EXPECT_NEAR(actual.red(), qRed(expected), tolerance);
    EXPECT_NEAR(actual.green(), qGreen(expected), tolerance);
    EXPECT_NEAR(actual.blue(), qBlue(expected), tolerance);
}

// --- Notice bar ---

TEST(NoticeBar, StaysUpUntilFourSecondsNothingAt3900ThenGoes) {
    // Declared first: the bar's alarm goes with the window, before the clock.
    test::ManualScheduler scheduler;
    auto window = shownWindow();
    // The notice is requested for a child widget, yet the bar is expected to be parented to the
    // top-level window, along its full bottom edge.
    auto* inner = new QWidget(window.get());
    inner->setGeometry(50, 50, 100, 100);
    inner->show();

    NoticeBar& shown = showNotice(
        *inner, Notice{.text = QStringLiteral("Refreshing your available devices")}, scheduler);
    test::settle();
    QPointer<NoticeBar> bar(&shown);
    ASSERT_EQ(NoticeBar::current(*window), bar.data());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->parentWidget(), window.get());
    EXPECT_EQ(bar->text(), QStringLiteral("Refreshing your available devices"));
    // Along the whole bottom edge, above everything else of the window.
    EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
    EXPECT_EQ(bar->width(), window->width());
    EXPECT_GE(bar->height(), 48);
    // The last child is painted last, so this checks the bar sits on top of its siblings.
    EXPECT_EQ(window->children().constLast(), bar.data());
    const QImage grab = test::grabToFile(*window, QStringLiteral("controls-notice-bar"));
    // The sample is 4 px in from the bottom-left corner, inside the bar; the sample at (4, 4) is
    // well above it and must still show the backdrop.
    expectNear(test::pixelAt(grab, QPoint(4, window->height() - 4)), 0xFF333333, 0, "bar");
    expectNear(test::pixelAt(grab, QPoint(4, 4)), backdrop, 0, "above the bar");

    // 3900 ms in, 100 ms short of the four seconds, the bar must still be up and still be the
    // window's current notice.
    scheduler.advance(3900);
    test::settle();
    ASSERT_FALSE(bar.isNull());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(NoticeBar::current(*window), bar.data());

    // 3900 + 100 = 4000 ms: the bar is deleted, not just hidden, so the QPointer goes null.
    scheduler.advance(100);
    test::settle();
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(NoticeBar::current(*window), nullptr);
}

TEST(NoticeBar, NewNoticeReplacesTheShownOneAndKeepsItsOwnTime) {
    test::ManualScheduler scheduler;
    auto window = shownWindow();
    QPointer<NoticeBar> first(
        &showNotice(*window, Notice{.text = QStringLiteral("First")}, scheduler));
    test::settle();
    // The clock is now at 2000 ms; the second notice starts here and should end at 6000, while the
    // first would have ended at 4000.
    scheduler.advance(2000);

    // The page's refresh notice: accent bar with a small ring after the text.
    QPointer<ProgressRing> ring;
    Notice refreshing{.text = QStringLiteral("Refreshing your available devices"),
                      .background = theme::color(theme::accent),
                      .trailing = [&ring, &scheduler]() -> QWidget* {
                          ring = new ProgressRing(nullptr, scheduler);
                          ring->setColour(theme::color(theme::textSecondary));
                          ring->setStrokeWidth(4);
                          ring->setDiameter(20);
                          return ring;
                      }};
    QPointer<NoticeBar> second(&showNotice(*window, refreshing, scheduler));
    test::settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(NoticeBar::current(*window), second.data());
    ASSERT_FALSE(ring.isNull());
    EXPECT_EQ(second->trailing(), ring.data());
    EXPECT_TRUE(ring->isVisible());
    // Placed in the right half of the bar, after the text.
    EXPECT_GT(ring->geometry().left(), second->width() / 2);
    scheduler.advance(700);
    test::settle();
    const QImage grab = test::grabToFile(*window, QStringLiteral("controls-notice-bar-ring"));
    expectNear(test::pixelAt(grab, QPoint(4, window->height() - 4)), theme::accent, 0, "bar");

    // The first notice's four seconds are over; the second's are not.
    scheduler.advance(1500);
    test::settle();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    // 4200 + 1800 = 6000, the second notice's four seconds. Its ring goes with it, showing the bar
    // owns the trailing widget.
    scheduler.advance(1800);
    test::settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(ring.isNull());
    EXPECT_EQ(NoticeBar::current(*window), nullptr);
}

TEST(NoticeBar, FollowsTheWindowWidth) {
    test::ManualScheduler scheduler;
    auto window = shownWindow();
    NoticeBar& bar = showNotice(*window, Notice{.text = QStringLiteral("Hello")}, scheduler);
    // Resizing after the bar is shown must re-lay it: full new width, bottom edge at the new
    // height.
    window->resize(700, 450);
    test::settle();
    EXPECT_EQ(bar.geometry(), QRect(0, 450 - bar.height(), 700, bar.height()));
}

// --- Progress ring ---

// The colour at `degrees` clockwise from twelve o'clock, on the middle of the
// stroke of a ring of `diameter` with `stroke`, placed at `corner`.
QColor ringPixel(const QImage& image, QPoint corner, int diameter, qreal stroke, qreal degrees) {
    // The stroke is centred on this radius. For diameter 80 and stroke 6 it is 37, so with the
    // corner at (20, 20) the centre is (60, 60) and 0 degrees samples (60, 23).
    const qreal radius = (diameter - stroke) / 2.0;
    const qreal angle = degrees * std::numbers::pi / 180.0;
    const QPointF centre = QPointF(corner) + QPointF(diameter / 2.0, diameter / 2.0);
    // Sine for x and negative cosine for y make 0 degrees point up and angles grow clockwise in
    // screen coordinates.
    const QPointF at = centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
    return test::pixelAt(image, at.toPoint());
}

TEST(ProgressRing, PaintsItsArcInItsColourOnTheSchedulersClock) {
    test::ManualScheduler scheduler;
    auto window = shownWindow(QSize(120, 120));
    auto* ring = new ProgressRing(window.get(), scheduler);
    ring->setColour(theme::color(theme::textSecondary));
    ring->setStrokeWidth(6);
    ring->setDiameter(80);
    ring->move(20, 20);
    ring->show();
    test::settle();
    EXPECT_EQ(ring->size(), QSize(80, 80));

    // 666 ms in: the head has run ahead of the tail by three quarters of a
    // turn (start near 152.9 degrees, span near 270), so the arc covers
    // 287.9 degrees and the gap 107.9 degrees.
    scheduler.advance(666);
    test::settle();
    EXPECT_EQ(ring->elapsedMillis(), 666);
    QImage grab = test::grabToFile(*window, QStringLiteral("controls-progress-ring"));
    expectNear(ringPixel(grab, QPoint(20, 20), 80, 6, 287.9), theme::textSecondary, 2, "arc");
    expectNear(ringPixel(grab, QPoint(20, 20), 80, 6, 200.0), theme::textSecondary, 2, "arc");
    // The gap sample at 107.9 degrees must show the backdrop with no tolerance, so no antialiasing
    // from the arc reaches it.
    expectNear(ringPixel(grab, QPoint(20, 20), 80, 6, 107.9), backdrop, 0, "gap");
    expectNear(test::pixelAt(grab, QPoint(60, 60)), backdrop, 0, "centre");

    // A stopped ring keeps its frame while the clock goes on.
    ring->setRunning(false);
    scheduler.advance(400);
    test::settle();
    EXPECT_EQ(ring->elapsedMillis(), 666);
    grab = window->grab().toImage();
    expectNear(ringPixel(grab, QPoint(20, 20), 80, 6, 107.9), backdrop, 0, "gap while stopped");
    ring->setRunning(true);
    // After restarting, elapsed time resumes from 666: 666 + 34 = 700, and the 400 stopped
    // milliseconds never count.
    scheduler.advance(34);
    EXPECT_EQ(ring->elapsedMillis(), 700);
}

TEST(ProgressRing, ArcGrowsThenShrinksOverOneCycle) {
    struct Case {
        std::int64_t at;
        qreal start;
        qreal span;
    };
    // Start: the turn (360 per 2222 ms), plus a quarter turn per 1333 ms
    // cycle, plus the tail's travel; span: head minus tail, of 270 degrees.
    const std::vector<Case> cases{
        {0, 0.0, 0.06},
        {666, 152.87, 270.0},
        {1333, 215.96, 0.06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // `arcAt` is static and checked here as a pure function of milliseconds, with no widget or
        // scheduler involved.
        const ProgressRing::Arc arc = ProgressRing::arcAt(c.at);
        EXPECT_NEAR(arc.startDegrees, c.start, 0.05);
        EXPECT_NEAR(arc.spanDegrees, c.span, 0.05);
    }
}

// --- Text with a line limit ---

TEST(ElidedText, CutsTheLastAllowedLineWithAnEllipsis) {
    struct Case {
        const char* name;
        QString text;
        int maxLines;
        int width;
        int lines;
        bool elided;
    };
    const QString longText = QStringLiteral(
        "The living room lights in the evening and the kitchen when everybody is home");
    const std::vector<Case> cases{
        {"long text, two lines", longText, 2, 200, 2, true},
        {"no limit", QStringLiteral("First\nSecond\nThird"), 0, 200, 3, false},
        {"short text", QStringLiteral("Kitchen"), 2, 200, 1, false},
        {"hard break at the limit", QStringLiteral("First\nSecond\nThird"), 2, 200, 2, true},
        {"one line", longText, 1, 200, 1, true},
    };
    const QFont font = theme::appFont(16, 600);
    const QFontMetricsF metrics(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElidedText text(c.text);
        text.setFont(font);
        // A limit of 0 means no limit, as the "no limit" case shows all three lines.
        text.setMaxLines(c.maxLines);
        // Height comes from `heightForWidth`, so each case shows every line the control wants and
        // only the line limit cuts the text.
        text.resize(c.width, text.heightForWidth(c.width));
        const QStringList lines = text.shownLines();
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(text.isElided(), c.elided);
        // U+2026 is the horizontal ellipsis; it ends the last shown line exactly when the text was
        // elided.
        EXPECT_EQ(lines.constLast().endsWith(QChar(0x2026)), c.elided);
        // Height is the line count times the font's line height, rounded up, e.g. two lines take
        // ceil(2 × height).
        EXPECT_EQ(text.heightForWidth(c.width),
                  static_cast<int>(std::ceil(c.lines * metrics.height())));
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), c.width);
        }
    }

    ElidedText twoLines(longText);
    twoLines.setFont(font);
    twoLines.setMaxLines(2);
    twoLines.resize(200, twoLines.heightForWidth(200));
    const QStringList lines = twoLines.shownLines();
    // The first line is whole words of the text; the second goes on from
    // there and is cut where the width runs out, mid-word if need be.
    EXPECT_TRUE(longText.startsWith(lines[0] + QLatin1Char(' ')));
    // `chopped(1)` drops the trailing ellipsis, leaving the text's own characters.
    const QString second = lines[1].chopped(1);
    EXPECT_TRUE(longText.mid(lines[0].size() + 1).startsWith(second));
    // The cut line plus its ellipsis must fill the width to within the advance of "W…", so the
    // second line is not broken early at a word boundary.
    EXPECT_GT(metrics.horizontalAdvance(lines[1]),
              200 - metrics.horizontalAdvance(QStringLiteral("W…")));

    ElidedText hardBreak(QStringLiteral("First\nSecond\nThird"));
    hardBreak.setFont(font);
    hardBreak.setMaxLines(2);
    // A fixed 60 px height instead of `heightForWidth`; the result is still two lines, and the
    // hard line break is cut with an ellipsis on the second line.
    hardBreak.resize(200, 60);
    EXPECT_EQ(hardBreak.shownLines(),
              (QStringList{QStringLiteral("First"), QStringLiteral("Second…")}));
}

TEST(ElidedText, ShowsMarkupAsTypedAndSizesToItsLines) {
    auto window = shownWindow(QSize(260, 120));
    auto* text = new ElidedText(
        QStringLiteral("<b>Scene</b> & the living room lights in the evening"), window.get());
    text->setFont(theme::appFont(18, 600));
    text->setTextColour(theme::color(theme::white));
    text->setMaxLines(2);
    text->setGeometry(10, 10, 200, text->heightForWidth(200));
    text->show();
    test::settle();
    // Tags and the ampersand stay as literal text, not rich text.
    EXPECT_TRUE(text->shownLines().constFirst().startsWith(QStringLiteral("<b>Scene</b> &")));
    const QFontMetricsF metrics(text->font());
    EXPECT_EQ(text->height(), static_cast<int>(std::ceil(2 * metrics.height())));
    // The size hint's width is the whole text on one line, not the elided width.
    EXPECT_EQ(text->sizeHint().width(),
              static_cast<int>(std::ceil(metrics.horizontalAdvance(text->text()))));
    test::grabToFile(*window, QStringLiteral("controls-elided-text"));
}

// --- Popup menu ---

TEST(PopupMenu, OpensWithoutBlockingAndRunsTheChosenEntry) {
    auto window = shownWindow(QSize(800, 500));
    std::vector<bool> chosen;
    // (560, 50) in window coordinates.
    const QPoint at(qRound(0.7 * 800), qRound(0.1 * 500));
    MenuStyle style;
    style.textColour = theme::color(theme::white);
    style.background = theme::color(theme::card);
    QPointer<QMenu> menu(&popupMenu(
        *window, at,
        {MenuEntry{QStringLiteral("Favourite All"), [&chosen] { chosen.push_back(true); }},
         MenuEntry{QStringLiteral("Unfavourite All"), [&chosen] { chosen.push_back(false); }},
         MenuEntry{QStringLiteral("Tom & Jerry"), {}}},
        style));
    // Here already: the menu did not run an event loop of its own.
    ASSERT_FALSE(menu.isNull());
    ASSERT_TRUE(menu->isVisible());
    test::settle();
    EXPECT_TRUE(chosen.empty());
    // The menu opens exactly at the requested point mapped to global coordinates.
    EXPECT_EQ(menu->pos(), window->mapToGlobal(at));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    for (QAction* action : actions) {
        EXPECT_EQ(menu->actionGeometry(action).height(), 48);
    }
    // A single `&` in "Tom & Jerry" must not become a shortcut mnemonic.
    EXPECT_TRUE(QKeySequence::mnemonic(actions[2]->text()).isEmpty());
    test::grabToFile(*menu, QStringLiteral("controls-popup-menu"));

    const QPoint second = menu->actionGeometry(actions[1]).center();
    // The click position is in the menu's own coordinates, hence `windowHandle()`.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, second);
    test::settle();
    EXPECT_EQ(chosen, std::vector<bool>{false});
    // A chosen menu deletes itself, so the QPointer goes null.
    EXPECT_TRUE(menu.isNull());
}

TEST(PopupMenu, DismissedMenuRunsNothing) {
    auto window = shownWindow(QSize(800, 500));
    int runs = 0;
    QPointer<QMenu> menu(
        &popupMenu(*window, QPoint(100, 100),
                   {MenuEntry{QStringLiteral("Favourite All"), [&runs] { ++runs; }}}));
    test::settle();
    ASSERT_TRUE(menu->isVisible());
    // Escape closes the menu without running any entry, and the menu is still deleted.
    QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(runs, 0);
}

// --- Switch ---

TEST(Switch, TapTurnsItOnAndOffAndReportsEachChangeOnce) {
    auto window = shownWindow(QSize(200, 100));
    auto* toggle = new Switch(window.get());
    toggle->setActiveColour(theme::color(theme::accent));
    toggle->move(10, 10);
    toggle->resize(toggle->sizeHint());
    toggle->show();
    std::vector<bool> reports;
    toggle->setOnToggled([&reports](bool on) { reports.push_back(on); });
    test::settle();
    // The switch's size hint is 59 × 48 at its defaults.
    EXPECT_EQ(toggle->size(), QSize(59, 48));
    EXPECT_EQ(toggle->cursor().shape(), Qt::PointingHandCursor);
    QImage grab = test::grabToFile(*window, QStringLiteral("controls-switch-off"));
    // Thumb on the left in near-white; the track's right end black at 38 %.
    expectNear(test::pixelAt(grab, QPoint(10 + 20, 10 + 24)), 0xFFFAFAFA, 0, "thumb off");
    // Black at 38 % over the backdrop gives 0x1A × 0.62 ≈ 0x10, 0x16 × 0.62 ≈ 0x0E and 0x1C × 0.62
    // ≈ 0x11.
    expectNear(test::pixelAt(grab, QPoint(10 + 43, 10 + 24)), 0xFF100E11, 2, "track off");

    test::tap(*toggle, QPoint(30, 24));
    // A tap reports the new state through the callback at once, before the thumb animation
    // finishes.
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(toggle->isChecked());
    // The thumb glides, so animations are run to the end before the thumb is read and the switch
    // is painted.
    test::finishAnimations(*window);
    EXPECT_DOUBLE_EQ(toggle->thumbPosition(), 1.0);
    grab = test::grabToFile(*window, QStringLiteral("controls-switch-on"));
    expectNear(test::pixelAt(grab, QPoint(10 + 39, 10 + 24)), theme::accent, 0, "thumb on");
    // Track: the accent at half opacity over the backdrop.
    expectNear(test::pixelAt(grab, QPoint(10 + 16, 10 + 24)), 0xFF4A3C52, 2, "track on");

    test::tap(*toggle, QPoint(30, 24));
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle->isChecked());

    // Setting the value from outside reports nothing.
    toggle->setChecked(true);
    // Only `settle`, no `finishAnimations`: a value set from outside puts the thumb at 1.0
    // straight away and calls no callback.
    test::settle();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(toggle->thumbPosition(), 1.0);
}

// --- Icon buttons ---

// 20 x 20: the left half opaque white, the right half white at alpha 128.
QImage halfAndHalf() {
    QImage image(20, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Alpha 0x80 is 128 of 255.
            image.setPixel(x, y, x < 10 ? 0xFFFFFFFF : 0x80FFFFFF);
        }
    }
    return image;
}

TEST(IconButton, TintKeepsTheAlphaOfEveryPixel) {
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, 0xFFFFFFFF);
    source.setPixel(1, 0, 0x80FFFFFF);
    source.setPixel(2, 0, 0x00000000);
    const QImage tinted =
        tintedByAlpha(source, theme::color(0xFF7A6188)).convertToFormat(QImage::Format_ARGB32);
    expectNear(tinted.pixelColor(0, 0), 0xFF7A6188, 0, "opaque");
    // Tolerance 1 allows for premultiplied rounding at alpha 128.
    expectNear(tinted.pixelColor(1, 0), 0x807A6188, 1, "half transparent");
    // A fully transparent pixel stays transparent, whatever colour it had.
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 0);
}

TEST(IconButton, DrawsThePictureTintedOrAsItIs) {
    auto window = shownWindow(QSize(120, 60));
    auto* tinted = new IconButton(window.get());
    tinted->setImage(halfAndHalf());
    tinted->setIconSize(QSizeF(20, 20));
    tinted->setTint(theme::color(theme::accent));
    tinted->setGeometry(10, 10, 20, 20);
    auto* plain = new IconButton(window.get());
    plain->setImage(halfAndHalf());
    plain->setIconSize(QSizeF(20, 20));
    plain->setGeometry(50, 10, 20, 20);
    tinted->show();
    plain->show();
    test::settle();
    EXPECT_EQ(tinted->sizeHint(), QSize(20, 20));
    const QImage grab = test::grabToFile(*window, QStringLiteral("controls-icon-buttons"));
    // x = 13 is 3 px into the opaque left half; x = 26 is 16 px in, in the half-alpha right half.
    expectNear(test::pixelAt(grab, QPoint(13, 20)), theme::accent, 0, "tinted, opaque");
    // Half of 0x7A6188 over half of 0x1A161C.
    expectNear(test::pixelAt(grab, QPoint(26, 20)), 0xFF4A3C52, 2, "tinted, half");
    expectNear(test::pixelAt(grab, QPoint(53, 20)), 0xFFFFFFFF, 0, "plain, opaque");
    // White at 128/255 over the backdrop: 0x1A + (0xFF − 0x1A) × 0.5 ≈ 0x8D, and likewise 0x8B and
    // 0x8E.
    expectNear(test::pixelAt(grab, QPoint(66, 20)), 0xFF8D8B8E, 2, "plain, half");
    // x = 40 lies between the two buttons (10 to 30 and 50 to 70).
    expectNear(test::pixelAt(grab, QPoint(40, 20)), backdrop, 0, "between");
}

TEST(IconButton, HandPointerWhileEnabledArrowWhileNot) {
    auto window = shownWindow(QSize(120, 60));
    IconButton* picture = new IconButton(window.get());
    picture->setImage(halfAndHalf());
    GlyphButton* glyph =
        new GlyphButton(theme::Icon::arrowBack, 24, theme::color(theme::accent), window.get());
    // Both kinds of button share the `TapControl` base; the cursor follows the enabled state even
    // though neither button is shown.
    for (TapControl* button : std::vector<TapControl*>{picture, glyph}) {
        SCOPED_TRACE(button->metaObject()->className());
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        button->setEnabled(false);
        EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
        button->setEnabled(true);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST(IconButton, DisabledButtonRunsNothingOnTapEnabledRunsOnce) {
    auto window = shownWindow(QSize(200, 60));
    auto* picture = new IconButton(window.get());
    picture->setImage(halfAndHalf());
    picture->setIconSize(QSizeF(34, 34));
    picture->setGeometry(10, 10, 34, 34);
    auto* glyph =
        new GlyphButton(theme::Icon::arrowBack, 24, theme::color(theme::accent), window.get());
    glyph->setGeometry(60, 10, 34, 34);
    window->show();
    picture->show();
    glyph->show();
    test::settle();
    for (TapControl* button : std::vector<TapControl*>{picture, glyph}) {
        SCOPED_TRACE(button->metaObject()->className());
        int taps = 0;
        // Set before each pass, so the counter starts at zero for each button.
        button->setOnTap([&taps] { ++taps; });
        button->setEnabled(false);
        // (17, 17) is the middle of the 34 × 34 geometry.
        test::tap(*button, QPoint(17, 17));
        EXPECT_EQ(taps, 0);
        button->setEnabled(true);
        test::tap(*button, QPoint(17, 17));
        EXPECT_EQ(taps, 1);
    }
    test::grabToFile(*window, QStringLiteral("controls-glyph-button"));
}

}  // namespace
}  // namespace qr
