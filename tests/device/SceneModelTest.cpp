/*
 * Tests the scene runtime-state model: the defaults a scene starts with, the ordered
 * favourite-colour map, the helpers over extra-colour lists, and the two ways a scene is judged
 * modified. isModified compares a whole state against the defaults. isModifiedFor decides from an
 * incoming update, falls back to the scene's own values for levels the update leaves out, and
 * gives no answer when the update reports neither a level nor an extra colour. Zone and
 * SceneStateUpdate are checked for their empty starting values and for how they copy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/showmap/SceneStateUpdate.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {
namespace {

using Extras = std::vector<ExtraColourValue>;

TEST(SceneDefaults, StoppedSpeed17Dimmer100OpaqueBlack) {
    // The argument is the number of extra colours; each one gets an entry with its index and level
    // 0.
    const SceneRuntimeState d = SceneRuntimeState::withDefaults(3);
    ASSERT_TRUE(d.playState.has_value());
    EXPECT_EQ(*d.playState, SceneState::stopped);
    EXPECT_EQ(d.speed, 17);
    EXPECT_EQ(d.dimmer, 100);
    // Opaque black: full alpha with all three colour channels at zero.
    EXPECT_EQ(d.colour, 0xFF000000U);
    EXPECT_FALSE(d.saturation.has_value());
    EXPECT_FALSE(d.priority.has_value());
    EXPECT_FALSE(d.modified);
    EXPECT_FALSE(d.isFavourite.has_value());
    EXPECT_FALSE(d.favouriteWheelColours.has_value());
    EXPECT_FALSE(d.favouriteTemperatureColours.has_value());
    EXPECT_EQ(d.extraColours, (Extras{{0, 0}, {1, 0}, {2, 0}}));
    // The defaults are themselves the reference, so a fresh state is not modified.
    EXPECT_FALSE(d.isModified(3));
    EXPECT_TRUE(SceneRuntimeState::withDefaults(0).extraColours.empty());
}

TEST(FavouriteColourMapModel, KeepsTheOrderOfAdditionAndLooksUpByKey) {
    using Entries = std::vector<std::pair<std::string, std::optional<Argb>>>;
    // Entries keep the order in which they were added. emplace adds only a missing key and returns
    // whether it did; operator[] either appends a key or overwrites the existing one in place.
    FavouriteColourMap map;
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.emplace("secondColour", std::nullopt));
    EXPECT_TRUE(map.emplace("firstColour", 0xFF0000FF));
    EXPECT_FALSE(map.emplace("secondColour", 0xFFFFFFFF)) << "a present key keeps its colour";
    // Overwriting leaves secondColour in its first slot, as the ordered comparison below shows.
    map["secondColour"] = 0xFF00FF00;
    map["thirdColour"] = 0xFFFF0000;
    EXPECT_EQ(Entries(map.begin(), map.end()), (Entries{{"secondColour", 0xFF00FF00},
                                                        {"firstColour", 0xFF0000FF},
                                                        {"thirdColour", 0xFFFF0000}}));
    EXPECT_EQ(map.size(), 3U);
    EXPECT_EQ(map.at("firstColour"), 0xFF0000FFU);
    EXPECT_EQ(map.count("thirdColour"), 1U);
    EXPECT_FALSE(map.contains("eighthColour"));
    EXPECT_EQ(map.find("eighthColour"), map.end());
    EXPECT_THROW(static_cast<void>(map.at("eighthColour")), std::out_of_range);

    FavouriteColourMap reordered;
    reordered["firstColour"] = 0xFF0000FF;
    reordered["secondColour"] = 0xFF00FF00;
    reordered["thirdColour"] = 0xFFFF0000;
    // Equality compares entries in order, not only as a set of key and colour pairs.
    EXPECT_NE(map, reordered) << "the same colours in another slot order";
    FavouriteColourMap copy = map;
    EXPECT_EQ(copy, map);
    // An empty colour differs from a set one, so after this the copy no longer equals the
    // original.
    copy["firstColour"] = std::nullopt;
    EXPECT_NE(copy, map);
}

TEST(ExtraColourHelpers, EmptyAnyAndNone) {
    // A negative count gives an empty list, as zero does.
    EXPECT_EQ(emptyExtraColourValues(2), (Extras{{0, 0}, {1, 0}}));
    EXPECT_TRUE(emptyExtraColourValues(0).empty());
    EXPECT_TRUE(emptyExtraColourValues(-1).empty());

    struct Case {
        Extras values;
        bool any;
        bool none;
    };
    // "any" holds when some entry has a non-zero level, negatives included. "none" holds when no
    // entry has a level at all. Zeros therefore make both false, and an empty list counts as none.
    const Case cases[] = {
        {{{0, 0}, {1, std::nullopt}}, false, false},
        {{}, false, true},
        {{{0, std::nullopt}, {1, std::nullopt}}, false, true},
        {{{0, 0}, {1, 0}}, false, false},
        {{{0, std::nullopt}, {1, 5}}, true, false},
        {{{0, -3}}, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(anyExtraColourSet(cases[i].values), cases[i].any) << "case " << i;
        EXPECT_EQ(noExtraColourSet(cases[i].values), cases[i].none) << "case " << i;
    }
}

TEST(SceneIsModified, AnyLevelColourOrExtraAwayFromTheDefaults) {
    struct Case {
        const char* what;
        void (*change)(SceneRuntimeState&);
        bool modified;
    };
    // Extra colours count only when non-zero, and an empty level counts as the default. Dimmer,
    // speed and colour must equal 100, 17 and opaque black, and an absent dimmer counts as a
    // change. Play state, saturation, priority and the modified flag are not compared.
    const Case cases[] = {
        {"defaults", [](SceneRuntimeState&) {}, false},
        {"extra colour at 40", [](SceneRuntimeState& s) { s.extraColours[1].value = 40; }, true},
        {"extra colour at 0", [](SceneRuntimeState& s) { s.extraColours[1].value = 0; }, false},
        {"extra colour none", [](SceneRuntimeState& s) { s.extraColours[0].value.reset(); }, false},
        {"dimmer 60", [](SceneRuntimeState& s) { s.dimmer = 60; }, true},
        {"dimmer none", [](SceneRuntimeState& s) { s.dimmer.reset(); }, true},
        {"speed 100", [](SceneRuntimeState& s) { s.speed = 100; }, true},
        {"colour red", [](SceneRuntimeState& s) { s.colour = 0xFFFF0000U; }, true},
        {"transparent black", [](SceneRuntimeState& s) { s.colour = 0x00000000U; }, true},
        {"play state, saturation and priority are not levels",
         [](SceneRuntimeState& s) {
             s.playState = SceneState::running;
             s.saturation = 20;
             s.priority = 120;
             s.modified = true;
         },
         false},
    };
    for (const auto& c : cases) {
        SceneRuntimeState state = SceneRuntimeState::withDefaults(3);
        c.change(state);
        EXPECT_EQ(state.isModified(3), c.modified) << c.what;
    }
}

TEST(SceneIsModifiedFor, DecidesOnlyFromWhatTheUpdateCarries) {
    // Updates start with nothing reported.
    const auto update = [](std::optional<int> dimmer, std::optional<int> speed,
                           std::optional<Argb> colour, Extras extras) {
        SceneRuntimeState u;
        u.playState = SceneState::running;
        u.dimmer = dimmer;
        u.speed = speed;
        u.colour = colour;
        u.extraColours = std::move(extras);
        return u;
    };
    const auto scene = [](std::optional<int> dimmer, std::optional<int> speed,
                          std::optional<Argb> colour) {
        // Two extra colours at 0, matching the count of 2 passed to isModifiedFor below.
        SceneRuntimeState s = SceneRuntimeState::withDefaults(2);
        s.dimmer = dimmer;
        s.speed = speed;
        s.colour = colour;
        return s;
    };
    const Extras noneReported{{0, std::nullopt}, {1, std::nullopt}};
    const Argb black = 0xFF000000U;
    const Argb red = 0xFFFF0000U;

    struct Case {
        const char* what;
        SceneRuntimeState u;
        SceneRuntimeState s;
        std::optional<bool> expected;
    };
    // Reported values override the scene's, so an all-default update against a 60/50/red scene
    // gives false. An unreported level falls back to the scene, so an unreported dimmer against a
    // scene dimmer of 60 gives true. Play state alone gives no answer, but a single extra colour
    // at 0 is enough to answer false.
    const Case cases[] = {
        {"only a play state", update(std::nullopt, std::nullopt, std::nullopt, noneReported),
         scene(60, 50, red), std::nullopt},
        {"no extras list at all", update(std::nullopt, std::nullopt, std::nullopt, {}),
         scene(100, 17, black), std::nullopt},
        {"dimmer unreported, scene dimmer 60", update(std::nullopt, 17, black, noneReported),
         scene(60, 17, black), true},
        {"dimmer unreported, scene dimmer 100", update(std::nullopt, 17, black, noneReported),
         scene(100, 17, black), false},
        {"everything at the defaults", update(100, 17, black, {{0, 0}, {1, 0}}), scene(60, 50, red),
         false},
        {"dimmer reported away from default", update(40, 17, black, noneReported),
         scene(100, 17, black), true},
        {"speed unreported, scene speed 50", update(100, std::nullopt, black, noneReported),
         scene(100, 50, black), true},
        {"colour reported red", update(100, 17, red, noneReported), scene(100, 17, black), true},
        {"colour unreported, scene red", update(100, 17, std::nullopt, noneReported),
         scene(100, 17, red), true},
        {"colour unreported, scene black", update(100, 17, std::nullopt, noneReported),
         scene(100, 17, black), false},
        {"an extra colour set", update(100, 17, black, {{0, std::nullopt}, {1, 40}}),
         scene(100, 17, black), true},
        {"only extras, one at 0",
         update(std::nullopt, std::nullopt, std::nullopt, {{0, 0}, {1, std::nullopt}}),
         scene(100, 17, black), false},
        {"only extras, one at 40",
         update(std::nullopt, std::nullopt, std::nullopt, {{0, 40}, {1, std::nullopt}}),
         scene(100, 17, black), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SceneRuntimeState::isModifiedFor(c.u, c.s, 2), c.expected) << c.what;
    }
}

TEST(ZoneModel, NewZoneIsEmptyAndScenesStartWithoutState) {
    // A new zone holds only its name; the caller adds its scenes and pages afterwards.
    Zone zone("Stage");
    EXPECT_EQ(zone.name, "Stage");
    EXPECT_TRUE(zone.scenes.empty());
    EXPECT_TRUE(zone.pages.empty());

    zone.scenes.push_back(ZoneScene{"Intro", 3, 0, std::nullopt});
    zone.pages.push_back(ZonePage{"Page 1"});
    EXPECT_FALSE(zone.scenes[0].state.has_value());

    // A zone set is replaced as a whole; copies do not share scene states.
    Zone copy = zone;
    // Scene states are held by value, so setting one in the copy leaves the original's state
    // empty.
    copy.scenes[0].state = SceneRuntimeState::withDefaults(1);
    EXPECT_FALSE(zone.scenes[0].state.has_value());
}

TEST(SceneStateUpdateModel, NoneIndexesWidenTheUpdate) {
    // Both indexes can be left empty, and a default-constructed SceneRuntimeState, unlike
    // withDefaults, has no play state and no dimmer.
    const SceneStateUpdate wide{SceneRuntimeState{}, std::nullopt, std::nullopt};
    EXPECT_FALSE(wide.zoneIndex.has_value());
    EXPECT_FALSE(wide.sceneIndex.has_value());
    EXPECT_FALSE(wide.state.playState.has_value()) << "an update reports nothing by default";
    EXPECT_FALSE(wide.state.dimmer.has_value());
    EXPECT_FALSE(wide.state.modified);
}

}  // namespace
}  // namespace qr
