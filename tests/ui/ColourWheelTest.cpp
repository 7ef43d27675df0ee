#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ui/WheelTabHarness.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/ColourTabListener.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/ColourWheelThumbLayer.hpp"
#include "ui/wheels/SquarePicture.hpp"
#include "ui/wheels/TemperatureTab.hpp"
#include "ui/wheels/WheelPolarMath.hpp"

namespace qr {
namespace {

using test::colourSent;
using test::expectColourNear;
using Harness = test::WheelTabHarness<ColourTab>;

constexpr Argb thumbRing = 0xFF1A161C;

// A point of the wheel's 400 x 400 box, in the tab's coordinates.
QPoint inTab(const Harness& h, QPoint inBox) {
    const ColourWheel& wheel = h.tab->wheel();
    return wheel.mapTo(h.tab, wheel.box().topLeft() + inBox);
}

TEST(WheelMath, AngleDeltaTakesTheShortWayRound) {
    struct Case {
        double from;
        double to;
        double delta;
    };
    const Case cases[] = {
        {0.98, 0.02, 0.04},  {0.02, 0.98, -0.04}, {0.0, 0.5, 0.5},    {0.5, 0.0, 0.5},
        {0.25, 0.75, 0.5},   {0.1, 0.3, 0.2},     {0.1, 0.45, 0.35},  {0.45, 0.1, -0.35},
        // As the gesture reports angles, in (-0.5, 0.5].
        {-0.49, 0.49, -0.02}, {0.9, -0.1, 0.0},   {-0.25, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wrapAngleDelta(c.from, c.to), c.delta, 1e-12) << c.from << " -> " << c.to;
    }
}

TEST(WheelMath, PointerPositionsReadAsTurnsFromTheTop) {
    ColourWheelGestureAreaState area;
    area.layout(400, 300);
    struct Case {
        QPointF at;
        double angle;
        double radius;
    };
    // Half the smaller side (150) is radius 1.
    const Case cases[] = {
        {{200, 0}, 0.0, 1.0},   {{350, 150}, 0.25, 1.0}, {{200, 225}, 0.5, 0.5},
        {{125, 150}, -0.25, 0.5}, {{200, 150}, 0.0, 0.0},  {{410, 150}, 0.25, 1.4},
    };
    for (const Case& c : cases) {
        const PolarPosition polar = area.toPolar(c.at);
        EXPECT_NEAR(polar.angle, c.angle, 1e-12) << c.at.x() << ", " << c.at.y();
        EXPECT_NEAR(polar.radius, c.radius, 1e-12) << c.at.x() << ", " << c.at.y();
    }
    ColourWheelGestureAreaState empty;
    empty.layout(0, 0);
    EXPECT_EQ(empty.toPolar({3, 4}).radius, 0.0);
}

TEST(ColourTab, DragSendsTheColourUnderThePointerAndTheThumbFollows) {
    // Black shows no thumb, so the first grab is the bare wheel.
    Harness h(test::runningState(0xFF000000));
    ASSERT_FALSE(h.tab->wheel().thumb().isVisible());
    const QImage bare = test::grabToFile(h.window, QStringLiteral("colour-wheel-bare"));

    struct Case {
        const char* where;
        QPoint from;
        QPoint to;
        const char* sent;
        bool onPicture;
        // Where the thumb lands, in the box.
        QPoint thumb;
    };
    const Case cases[] = {
        // 0.85 of the radius.
        {"top", {200, 200}, {200, 30}, "0xFFFF2626", true, {200, 30}},
        {"right", {200, 200}, {370, 200}, "0xFF93FF26", true, {370, 200}},
        {"bottom", {200, 200}, {200, 370}, "0xFF26FFFF", true, {200, 370}},
        {"left", {200, 200}, {30, 200}, "0xFF9326FF", true, {30, 200}},
        {"half radius", {200, 200}, {260, 120}, "0xFFFFCE80", true, {260, 120}},
        {"0.6 up right", {200, 200}, {272, 104}, "0xFFFFC466", true, {272, 104}},
        {"0.6 down left", {200, 200}, {128, 296}, "0xFF66A1FF", true, {128, 296}},
        {"near the centre", {200, 250}, {210, 200}, "0xFFF9FFF2", true, {210, 200}},
        // In the box's corner, past the rim: full saturation, thumb on the rim.
        {"beyond the rim", {300, 100}, {390, 10}, "0xFFFFBF00", false, {341, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        h.fakes.clearCalls();
        test::drag(h.tab->wheel().gestureArea(), c.from, c.to);
        const std::vector<std::string> sent = h.sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), colourSent("rgbWheel", c.sent));
        const Argb colour = static_cast<Argb>(std::stoul(c.sent, nullptr, 16));
        EXPECT_EQ(h.tab->currentColour(), colour);
        if (c.onPicture) {
            expectColourNear(test::pixelAt(bare, inTab(h, c.to)), colour, 3);
        }
        const QImage shown = test::grabToFile(
            *h.tab, QStringLiteral("colour-wheel-thumb-%1")
                                .arg(QString::fromLatin1(c.where).replace(QLatin1Char(' '),
                                                                          QLatin1Char('-'))));
        expectColourNear(test::pixelAt(shown, inTab(h, c.thumb)), colour, 3);
        // The ring lies between 0.055 and 0.07 of the side: 22 to 28 px.
        expectColourNear(test::pixelAt(shown, inTab(h, c.thumb + QPoint(25, 0))), thumbRing, 3);
        expectColourNear(test::pixelAt(shown, inTab(h, c.thumb - QPoint(0, 25))), thumbRing, 3);
    }
}

TEST(ColourTab, TapSendsNothing) {
    Harness h(test::runningState(0xFF00FF00));
    test::tap(h.tab->wheel().gestureArea(), {100, 100});
    EXPECT_TRUE(h.sent().empty());
    EXPECT_EQ(h.tab->currentColour(), 0xFF00FF00u);
    EXPECT_TRUE(h.tab->tabListener().following());
}

TEST(ColourTab, ShowsAThumbOnlyForColoursBrightEnough) {
    struct Case {
        std::optional<SceneRuntimeState> state;
        Argb shown;
        bool thumb;
    };
    const Case cases[] = {
        // The runtime default.
        {test::runningState(0xFF000000), 0xFF000000, false},
        // HSV values 25/255 and 26/255 on either side of 0.1.
        {test::runningState(0xFF190000), 0xFF190000, false},
        {test::runningState(0xFF1A0000), 0xFF1A0000, true},
        {test::runningState(std::nullopt), 0xFFFFFFFF, true},
        {std::nullopt, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Harness h(c.state);
        EXPECT_EQ(h.tab->wheel().colour(), c.shown);
        EXPECT_EQ(h.tab->wheel().thumb().isVisible(), c.thumb);
    }
}

TEST(ColourTab, DeviceReportsWaitUntilTheDragEnds) {
    Harness h(test::runningState(0xFFFF0000));
    test::Pointer pointer(h.tab->wheel().gestureArea());
    pointer.press({200, 200});
    pointer.move({200, 250});
    pointer.move({200, 370});
    EXPECT_FALSE(h.tab->tabListener().following());
    h.reportColour(0xFF0000FF);
    EXPECT_EQ(h.tab->wheel().colour(), 0xFF26FFFFu);
    EXPECT_EQ(h.tab->currentColour(), 0xFF26FFFFu);
    pointer.release({200, 370});
    EXPECT_TRUE(h.tab->tabListener().following());
    EXPECT_EQ(h.tab->wheel().colour(), 0xFF26FFFFu);

    h.reportColour(0xFF0000FF);
    EXPECT_EQ(h.tab->currentColour(), 0xFF0000FFu);
    EXPECT_EQ(h.tab->wheel().colour(), 0xFF0000FFu);
    // Blue is hue 240 at the rim: down and to the left.
    const QPointF thumb = h.tab->wheel().thumb().painter().centre;
    const QPoint expected = h.tab->wheel().box().topLeft() + QPoint(27, 300);
    EXPECT_NEAR(thumb.x(), expected.x(), 1.0);
    EXPECT_NEAR(thumb.y(), expected.y(), 1.0);
}

TEST(ColourTab, StartsAStoppedSceneAndRespectsTheLock) {
    struct Case {
        const char* name;
        std::optional<SceneState> playState;
        std::optional<int> priority;
        bool sends;
    };
    const Case cases[] = {
        {"stopped", SceneState::stopped, std::nullopt, true},
        {"priority 100", SceneState::running, 100, true},
        {"priority 101", SceneState::running, 101, false},
        {"stopped at 200", SceneState::stopped, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRuntimeState state = test::runningState(0xFFFFFFFF);
        state.playState = c.playState;
        state.priority = c.priority;
        Harness h(state);
        const std::size_t popupsBefore = h.popups();
        test::drag(h.tab->wheel().gestureArea(), {200, 200}, {200, 30}, 4);
        if (c.sends) {
            // Every move asks the agent to start the scene first; the agent
            // does so while the scene is stopped.
            ASSERT_EQ(h.sent().size(), 4u);
            EXPECT_EQ(h.sent().back(), colourSent("rgbWheel", "0xFFFF2626"));
            EXPECT_EQ(h.popups(), popupsBefore);
            EXPECT_EQ(h.tab->currentColour(), 0xFFFF2626u);
        } else {
            EXPECT_TRUE(h.sent().empty());
            // Told at every change.
            EXPECT_EQ(h.popups(), popupsBefore + 4);
            EXPECT_EQ(h.fakes.notifiers().popupMessage.value()->title, "Locked scene");
            EXPECT_EQ(h.tab->currentColour(), 0xFFFFFFFFu);
        }
    }
}

TEST(ColourTab, ScalesTheWheelPictureOncePerSize) {
    Harness h(test::runningState(0xFFFFFFFF));
    // Moves of 6 px: the fourth leaves the slop and starts the drag.
    test::drag(h.tab->wheel().gestureArea(), {200, 200}, {380, 200}, 30);
    EXPECT_EQ(h.sent().size(), 27u);
    EXPECT_EQ(h.tab->wheel().picture().renders(), 1);

    // 500 high leaves the wheel 378 across.
    AppLayout::instance().updateFromWindowHeight(500);
    h.window.resize(1024, 500);
    h.tab->setGeometry(h.window.rect());
    test::settle();
    h.tab->repaint();
    EXPECT_EQ(h.tab->wheel().box().size(), QSize(378, 378));
    EXPECT_EQ(h.tab->wheel().picture().renders(), 2);
}

// The two arrangements, for both tabs: what the scene panel gives them is the
// whole window here.
template <typename Tab>
void expectArrangements(const char* name) {
    struct Case {
        int height;
        QRect wheel;
        QRect palette;
    };
    const Case cases[] = {
        // Short windows: the palette low on the left, the wheel beside it.
        {600, {475, 122, 400, 400}, {70, 390, 262, 124}},
        // Tall ones: the wheel over the palette, centred.
        {800, {312, 51, 400, 400}, {376, 481, 272, 124}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        test::WheelTabHarness<Tab> h(test::runningState(0xFFFF8040), c.height);
        const WheelView& wheel = h.tab->wheelView();
        EXPECT_EQ(QRect(wheel.mapTo(h.tab, wheel.box().topLeft()), wheel.box().size()), c.wheel);
        EXPECT_EQ(h.tab->palette().geometry(), c.palette);
        test::grabToFile(h.window, QStringLiteral("%1-%2").arg(QString::fromLatin1(name)).arg(c.height));
    }
}

TEST(WheelTabs, LayOutInBothArrangements) {
    expectArrangements<ColourTab>("colour-tab");
    expectArrangements<TemperatureTab>("temperature-tab");
}

TEST(WheelTabs, LayOutAgainWhenTheModeChanges) {
    Harness h(test::runningState(0xFFFF8040), 800);
    AppLayout::instance().updateFromWindowHeight(600);
    test::settle();
    EXPECT_EQ(h.tab->palette().geometry(), QRect(70, 390, 262, 124));
}

}  // namespace
}  // namespace qr
