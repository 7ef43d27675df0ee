#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ui/WheelTabHarness.hpp"
#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/TemperatureRingMath.hpp"
#include "ui/wheels/TemperatureTab.hpp"
#include "ui/wheels/TemperatureTabListener.hpp"

namespace qr {
namespace {

using test::colourSent;
using test::expectColourNear;
using Harness = test::WheelTabHarness<TemperatureTab>;

constexpr Argb cool = 0xFFE7F8FF;
constexpr Argb warm = 0xFFFFEFC1;
constexpr Argb white = 0xFFFFFFFF;

// The point at `turns` from the top, clockwise, `distance` px from the
// centre of the 400 x 400 box.
QPoint around(double turns, double distance) {
    const double a = 2 * std::numbers::pi * turns;
    return {static_cast<int>(std::lround(200 + distance * std::sin(a))),
            static_cast<int>(std::lround(200 - distance * std::cos(a)))};
}

TEST(TemperatureColours, SweepFromCoolThroughWhiteToWarmAndMirror) {
    struct Case {
        double angle;
        Argb colour;
    };
    const Case cases[] = {
        {0.0, cool},         {0.1, 0xFFF1FBFF},  {0.125, 0xFFF3FCFF}, {0.25, white},
        {0.375, 0xFFFFF7E0}, {0.5, warm},        {0.625, 0xFFFFF7E0}, {0.75, white},
        {0.875, 0xFFF3FCFF}, {0.9, 0xFFF1FBFF},  {1.0, cool},         {-0.25, white},
        {1.5, warm},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temperatureColourAt(c.angle), c.colour) << c.angle;
    }
}

TEST(TemperatureColours, ProjectionOnTheWhiteToWarmLine) {
    struct Case {
        Argb colour;
        float distance;
        float t;
    };
    const Case cases[] = {
        {white, 0.0F, 0.0F},
        {warm, 0.0F, 1.0F},
        {0xFFFFF7E0, 0.0F, 0.5F},
        // Past warm: measured from warm, t held at 1.
        {0xFFFFE7A2, 32.0156F, 1.0F},
        // Off the line beside white.
        {0xFFC8FFFF, 55.0F, 0.0F},
    };
    for (const Case& c : cases) {
        const SegmentProjection projection = projectOnSegment(warm, c.colour);
        EXPECT_NEAR(projection.distance, c.distance, 1e-3) << std::hex << c.colour;
        EXPECT_NEAR(projection.t, c.t, 1e-6) << std::hex << c.colour;
    }
}

TEST(TemperatureColours, AngleFromPositionStaysOnTheThumbsHalf) {
    struct Case {
        double current;
        double position;
        double angle;
    };
    const Case cases[] = {
        // Exactly warm: 0.5 either way.
        {0.3, 1.0, 0.5},
        // Halfway to warm: 0.375 on the right, 0.625 on the left.
        {0.8, 0.5, 0.625},
        {0.2, 0.5, 0.375},
        // White: three or nine o'clock, whichever is nearer; a tie takes 0.25.
        {0.0, 0.0, 0.25},
        {0.9, 0.0, 0.75},
        {0.5, 0.0, 0.25},
        // Pure cool: the top, reached from either side.
        {0.1, -1.0, 0.0},
        {0.6, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        TemperatureWheelState state{c.current};
        state.setAngleFromPosition(c.position);
        EXPECT_DOUBLE_EQ(state.angle, c.angle) << c.current << ", " << c.position;
    }
}

TEST(TemperatureWheel, RingShowsEachAnglesShade) {
    Harness h(test::runningState(white));
    const QImage shown = test::grabToFile(h.window, QStringLiteral("temperature-ring"));
    const TemperatureWheel& wheel = *h.tab->wheel();
    const QPoint origin = wheel.mapTo(h.tab, wheel.box().topLeft());
    struct Case {
        double angle;
        Argb colour;
    };
    // Outside the thumb, which sits at 0.25.
    const Case cases[] = {
        {0.0, cool},  {0.125, 0xFFF3FCFF}, {0.25, white},       {0.375, 0xFFFFF7E0},
        {0.5, warm},  {0.625, 0xFFFFF7E0}, {0.75, white},       {0.875, 0xFFF3FCFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        expectColourNear(test::pixelAt(shown, origin + around(c.angle, 193)), c.colour, 3);
        expectColourNear(test::pixelAt(shown, origin + around(c.angle, 125)), c.colour, 3);
    }
    // Inside the ring.
    expectColourNear(test::pixelAt(shown, origin + QPoint(200, 200)), 0xFF3A2E3C, 0);
    expectColourNear(test::pixelAt(shown, origin + around(0.5, 110)), 0xFF3A2E3C, 0);
    // The thumb at three o'clock, white in a dark ring.
    expectColourNear(test::pixelAt(shown, origin + around(0.25, 158)), white, 3);
    expectColourNear(test::pixelAt(shown, origin + around(0.25, 158 + 25)), 0xFF1A161C, 3);
}

// Presses at `turns`, leaves the slop outward along the same angle, then
// sweeps round by `sweep` turns in steps.
void sweepAround(Harness& h, double turns, double sweep, int steps) {
    test::Pointer pointer(h.tab->wheel()->gestureArea());
    pointer.press(around(turns, 120));
    pointer.move(around(turns, 170));
    for (int i = 1; i <= steps; ++i) {
        pointer.move(around(turns + sweep * i / steps, 170));
    }
    pointer.release(around(turns + sweep, 170));
}

TEST(TemperatureWheel, ThumbTurnsByTheSweptAngle) {
    Harness h(test::runningState(white));
    ASSERT_DOUBLE_EQ(h.tab->wheel()->angle(), 0.25);
    // From the top to three o'clock: the thumb goes a quarter on, from
    // white to warm; it does not jump to where the pointer is.
    sweepAround(h, 0.0, 0.25, 10);
    EXPECT_NEAR(h.tab->wheel()->angle(), 0.5, 1e-9);
    const std::vector<std::string> sent = h.sent();
    // The start sends the shade as it was, then one per step.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.front(), colourSent("temperatureWheel", "0xFFFFFFFF"));
    EXPECT_EQ(sent.back(), colourSent("temperatureWheel", "0xFFFFEFC1"));
    EXPECT_TRUE(h.tab->tabListener().following());
    const QImage shown = test::grabToFile(h.window, QStringLiteral("temperature-thumb-warm"));
    const TemperatureWheel& wheel = *h.tab->wheel();
    const QPoint origin = wheel.mapTo(h.tab, wheel.box().topLeft());
    expectColourNear(test::pixelAt(shown, origin + around(0.5, 158)), warm, 3);
    expectColourNear(test::pixelAt(shown, origin + around(0.5, 158 + 25)), 0xFF1A161C, 3);
}

TEST(TemperatureWheel, FullTurnComesBackToTheStart) {
    Harness h(test::runningState(white));
    // Anticlockwise, crossing the top on the way.
    sweepAround(h, 0.1, -1.0, 40);
    EXPECT_NEAR(h.tab->wheel()->angle(), 0.25, 1e-9);
    EXPECT_GE(h.tab->wheel()->angle(), 0.0);
    EXPECT_LT(h.tab->wheel()->angle(), 1.0);
    EXPECT_EQ(h.sent().back(), colourSent("temperatureWheel", "0xFFFFFFFF"));
    // On the way it passed cool, at the top.
    const std::vector<std::string> sent = h.sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), colourSent("temperatureWheel", "0xFFE7F8FF")),
              sent.end());
}

TEST(TemperatureWheel, LockedSceneTurnsTheThumbButSendsNothing) {
    SceneRuntimeState state = test::runningState(white);
    state.priority = 150;
    Harness h(state);
    const std::size_t popupsBefore = h.popups();
    sweepAround(h, 0.0, 0.25, 5);
    EXPECT_NEAR(h.tab->wheel()->angle(), 0.5, 1e-9);
    EXPECT_TRUE(h.sent().empty());
    EXPECT_EQ(h.popups(), popupsBefore + 6);
}

TEST(TemperatureTab, ReportedShadesMoveTheThumb) {
    Harness h(test::runningState(white));
    // Opening the tab does not move the thumb.
    EXPECT_DOUBLE_EQ(h.tab->wheel()->angle(), 0.25);
    struct Step {
        Argb reported;
        double angle;
    };
    const Step steps[] = {
        {warm, 0.5},
        // Halfway to warm from 0.5: a tie, which takes the right half.
        {0xFFFFF7E0, 0.375},
        {cool, 0.0},
        // Far from both lines: the thumb stays.
        {0xFFFF0000, 0.0},
        {0xFF808080, 0.0},
        {white, 0.25},
        // Near the cool line, not on it.
        {0xFFF3FBFF, 0.125},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reported);
        h.reportColour(step.reported);
        EXPECT_NEAR(h.tab->wheel()->angle(), step.angle, 0.01);
    }
    EXPECT_TRUE(h.sent().empty());
}

TEST(TemperatureTab, ReportsWaitUntilTheDragEnds) {
    Harness h(test::runningState(white));
    test::Pointer pointer(h.tab->wheel()->gestureArea());
    pointer.press(around(0.0, 120));
    pointer.move(around(0.0, 170));
    pointer.move(around(0.1, 170));
    h.reportColour(warm);
    // The pointer lies on whole pixels.
    EXPECT_NEAR(h.tab->wheel()->angle(), 0.35, 0.002);
    pointer.release(around(0.1, 170));
    h.reportColour(warm);
    EXPECT_DOUBLE_EQ(h.tab->wheel()->angle(), 0.5);
}

}  // namespace
}  // namespace qr
