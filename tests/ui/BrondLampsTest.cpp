#include <gtest/gtest.h>

#include <QPointF>

#include <string>
#include <vector>

#include "ui/LampMarks.hpp"
#include "ui/brond/Brond1PanelLamps.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/Brond5Panel.hpp"

namespace qr {
namespace {

// The lamps as one text each, lit "*" and dark ".": scene lamps 1-8, page
// lamps 0-4, mode lamps dimmer/speed/colour, level lamps 0-1000 and the
// blackout lamp.
struct Shown {
    std::string scenes;
    std::string pages;
    std::string modes;
    std::string levels;
    bool blackout = false;

    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << "scenes " << s.scenes << " pages " << s.pages << " modes " << s.modes
                   << " levels " << s.levels << " blackout " << s.blackout;
    }
};

using test::marks;

// What the device learnt of its panel, field by field.
template <typename Set>
Brond1PanelState reported(Set set) {
    Brond1PanelState fields;
    set(fields);
    return fields;
}

Shown shown(const Brond1PanelLamps& lamps) {
    return {marks(lamps.sceneLeds), marks(lamps.pageLeds), marks(lamps.modeLeds),
            marks(lamps.levelLeds), lamps.blackoutLit};
}

TEST(Brond1PanelLamps, LevelBarGrowsFromTheMiddleOrShowsOneColour) {
    struct Case {
        int level;
        LedState mode;
        std::string levels;  // 0 125 250 375 500 625 750 875 1000
    };
    const Case cases[] = {
        {1000, LedState::dimmerLedOn, "....*****"}, {1000, LedState::colorLedOn, "........*"},
        {300, LedState::colorLedOn, "........."},   {375, LedState::colorLedOn, "...*....."},
        {0, LedState::dimmerLedOn, "*****...."},    {500, LedState::speedLedOn, "....*...."},
        {700, LedState::dimmerLedOn, "....**..."},  {300, LedState::dimmerLedOn, "...**...."},
        {999, LedState::dimmerLedOn, "....****."},  {1, LedState::ledUnknown, ".****...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.mode.text());
        Brond1PanelLamps lamps;
        lamps.showLevel(c.level, c.mode);
        EXPECT_EQ(marks(lamps.levelLeds), c.levels);
    }
}

TEST(Brond1PanelLamps, RefreshFollowsTheDeviceFieldsInItsOrder) {
    const auto running = [] {
        SceneRuntimeState state;
        state.playState = SceneState::running;
        return state;
    }();
    auto stopped = running;
    stopped.playState = SceneState::stopped;

    struct Case {
        const char* what;
        Brond1PanelState device;
        Shown expected;
    };
    const Case cases[] = {
        {"nothing known yet", {}, {"........", ".....", "...", ".........", false}},
        {"mode and page",
         reported([](Brond1PanelState& p) {
             p.ledState = LedState::speedLedOn;
             p.page = 3;
         }),
         {"........", "...*.", ".*.", ".........", false}},
        {"an unknown mode lights no mode lamp, the level the amount rule",
         reported([](Brond1PanelState& p) {
             p.ledState = LedState::ledUnknown;
             p.sliderLevel = 125;
         }),
         {"........", ".....", "...", ".****....", false}},
        {"scene 11 on page 1 is key 3",
         reported([&](Brond1PanelState& p) {
             p.litSceneButton = 11;
             p.lastSceneState = running;
             p.page = 1;
         }),
         {"..*.....", ".*...", "...", ".........", false}},
        {"a scene of another page lights no key",
         reported([&](Brond1PanelState& p) {
             p.litSceneButton = 17;
             p.lastSceneState = running;
             p.page = 1;
         }),
         {"........", ".*...", "...", ".........", false}},
        {"a stopped scene puts the keys out",
         reported([&](Brond1PanelState& p) {
             p.litSceneButton = 11;
             p.lastSceneState = stopped;
             p.page = 1;
         }),
         {"........", ".*...", "...", ".........", false}},
        {"lamps off: all out, the blackout lamp lit, the unmatched bits lit again",
         reported([&](Brond1PanelState& p) {
             p.ledState = LedState::dimmerLedOn;
             p.litSceneButton = 11;
             p.unmatchedSceneBits = 0b10100001;
             p.lastSceneState = running;
             p.page = 1;
             p.sliderLevel = 1000;
             p.ledsOff = true;
         }),
         {"*....*.*", ".....", "...", ".........", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Brond1PanelLamps lamps;
        lamps.refreshLeds(c.device);
        EXPECT_EQ(shown(lamps), c.expected);
    }
}

TEST(Brond1PanelLamps, AbsentFieldsLeaveTheirLampsAsTheyWere) {
    Brond1PanelLamps lamps;
    lamps.refreshLeds(reported([](Brond1PanelState& p) {
        p.ledState = LedState::colorLedOn;
        p.page = 4;
        p.sliderLevel = 250;
    }));
    ASSERT_EQ(shown(lamps), (Shown{"........", "....*", "..*", "..*......", false}));
    // A press lit key 6; the next report says only that the lamps are back on.
    lamps.showSceneButtonLed(Brond1SceneButton::sceneButton6);
    lamps.refreshLeds({});
    EXPECT_EQ(shown(lamps), (Shown{".....*..", "....*", "..*", "..*......", false}));
}

TEST(Brond3Wheel, ValueGrowsClockwiseFromStraightDown) {
    struct Case {
        const char* where;
        QPointF at;
        int value;
    };
    // Centre (108, 105.5) of a wheel area 216 x 211.
    const Case cases[] = {
        {"straight down", {108, 205.5}, 0},
        {"straight left", {8, 105.5}, 63},
        {"straight up", {108, 5.5}, 127},
        {"straight right", {208, 105.5}, 191},
        {"just right of straight down", {108.001, 205.5}, 254},
        {"just left of straight down", {107.999, 205.5}, 0},
        {"down and left", {8, 205.5}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Brond3Panel::wheelValueAt(c.at, 108, 105.5), c.value);
    }
}

TEST(Brond5Ring, ValueGrowsCounterClockwiseFromBelowTheRight) {
    struct Case {
        const char* where;
        QPointF at;
        int value;
    };
    // Centre (108, 105.5).
    const Case cases[] = {
        {"straight right", {208, 105.5}, 127},
        {"straight up", {108, 5.5}, 510},
        {"straight left", {8, 105.5}, 892},
        // The constants give just below the 1275 of exact arithmetic.
        {"straight down", {108, 205.5}, 1274},
        // 30 degrees below the right: the ring's zero, where a drag jumps.
        {"just above the zero", {108 + 86.6025, 105.5 + 49.99}, 0},
        {"just below the zero", {108 + 86.6025, 105.5 + 50.01}, 1529},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Brond5Panel::hueValueAt(c.at, 108, 105.5), c.value);
    }
}

}  // namespace
}  // namespace qr
