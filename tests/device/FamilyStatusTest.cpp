/*
 * Checks how each device family turns a received status message into a SceneStateUpdate, made of a
 * state, a zone index and a scene index, through Device::sceneStateUpdate. Also checks the default
 * scene state each family hands out. Table rows pair raw message fields with the expected state,
 * showing how levels are scaled, which markers mean no value, how scene numbering depends on
 * firmware, and when a state counts as modified. The Brond1 tests feed LED messages in order,
 * because the device remembers the zone page, the last scene state, the LED mode and the slider
 * level in its panel state, and later reports depend on them. A message type a family does not
 * handle gives no update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "device/model/DeviceClasses.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {
namespace {

const Ipv4Address kAddress(10, 0, 0, 9);

// A state with only the play state and the modified flag set; every other field keeps its default.
SceneRuntimeState stateWith(std::optional<SceneState> playState, bool modified) {
    SceneRuntimeState state;
    state.playState = playState;
    state.modified = modified;
    return state;
}

// Each extra colour takes its position as its index, so {0, 100, 0} gives indexes 0, 1 and 2 with
// those values.
std::vector<ExtraColourValue> extras(std::vector<std::optional<int>> values) {
    std::vector<ExtraColourValue> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out.push_back(ExtraColourValue{static_cast<int>(i), values[i]});
    }
    return out;
}

// ---- family defaults ------------------------------------------------------

TEST(FamilyDefaults, PerFamilyAndFreshEachTime) {
    Talvo7Device talvo7(DeviceType::talvo7, "T7", 1, 0, kAddress);
    Talvo10Device talvo10(DeviceType::talvo10A, "T10", 5, 0, kAddress, 2431);
    Brond3Device brond3(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);
    Brond5Device brond5(DeviceType::brond5A, "B5", 4, 0, kAddress, 2431);

    // The base every default shares: stopped, not modified, dimmer 100. Brond3 adds speed, black
    // and three zero extras; Brond5 adds saturation and black.
    SceneRuntimeState dimmerOnly = stateWith(SceneState::stopped, false);
    dimmerOnly.dimmer = 100;
    SceneRuntimeState brond3Default = dimmerOnly;
    brond3Default.speed = 100;
    brond3Default.colour = 0xFF000000;
    brond3Default.extraColours = extras({0, 0, 0});
    SceneRuntimeState brond5Default = dimmerOnly;
    brond5Default.saturation = 100;
    brond5Default.colour = 0xFF000000;

    EXPECT_EQ(talvo7.defaultSceneState(), dimmerOnly);
    EXPECT_EQ(talvo10.defaultSceneState(), dimmerOnly);
    EXPECT_EQ(brond3.defaultSceneState(), brond3Default);
    EXPECT_EQ(brond5.defaultSceneState(), brond5Default);

    // Changing the returned value does not change the next call's result, so each call builds its
    // default afresh rather than sharing storage.
    std::optional<SceneRuntimeState> handedOut = brond3.defaultSceneState();
    handedOut->extraColours[0].value = 40;
    handedOut->dimmer = 10;
    EXPECT_EQ(brond3.defaultSceneState(), brond3Default);

    // Families without defaults.
    EXPECT_FALSE(Talvo11Device(DeviceType::talvo11A, "T11", 6, 0, kAddress, 2431)
                     .defaultSceneState()
                     .has_value());
    EXPECT_FALSE(
        Brond1Device(DeviceType::brond1A, "B1", 2, 0, kAddress).defaultSceneState().has_value());
    EXPECT_FALSE(PommerixDevice(DeviceType::pommerix, "P", 7, 0, kAddress, 2431)
                     .defaultSceneState()
                     .has_value());
}

// ---- Talvo 7 --------------------------------------------------------------

TEST(Talvo7Status, RunningStoppedAndMarkers) {
    Talvo7Device device(DeviceType::talvo7, "T7", 1, 0, kAddress);
    using Fields = Talvo7SceneStatusRXMessage::Fields;
    struct Row {
        const char* name;
        Fields fields;  // scene code 53 decodes as zone 1, scene 3
        SceneStateUpdate expected;
    };
    const auto running = [](std::optional<int> dimmer, std::optional<int> speed,
                            std::optional<Argb> colour) {
        SceneRuntimeState s = stateWith(SceneState::running, true);
        s.dimmer = dimmer;
        s.speed = speed;
        s.colour = colour;
        return s;
    };
    // Dimmer and speed arrive in tenths: 1000 gives 100 and 500 gives 50, while speed 5 gives 0.5,
    // which rounds up to 1. The alpha of the colour is forced to FF, so 0x00123456 becomes
    // 0xFF123456. Speed 0xFFFF and colour 0x0FFFFFFF give no value, while dimmer 2000 still yields
    // 100. A stopped report names zone 3 and scene 0 and keeps only dimmer 100.
    const Row rows[] = {
        {"running",
         {3, 1, Talvo7SceneState::running, 1000, 500, 0x00123456},
         {running(100, 50, 0xFF123456), 1, 3}},
        {"no-value markers",
         {3, 1, Talvo7SceneState::running, 2000, 0xFFFF, 0x0FFFFFFF},
         {running(100, std::nullopt, std::nullopt), 1, 3}},
        {"dimmer 500 is 50, halves round up",
         {3, 1, Talvo7SceneState::running, 500, 5, 0xFF000000},
         {running(50, 1, 0xFF000000), 1, 3}},
        {"0xFFFFFFFF is a colour here",
         {3, 1, Talvo7SceneState::running, 0, 1000, 0xFFFFFFFF},
         {running(0, 100, 0xFFFFFFFF), 1, 3}},
        {"stopped: the scene number names the zone",
         {3, 1, Talvo7SceneState::stopped, 2000, 0xFFFF, 0x0FFFFFFF},
         {[] {
              SceneRuntimeState s = stateWith(SceneState::stopped, true);
              s.dimmer = 100;
              return s;
          }(),
          3, 0}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(device.sceneStateUpdate(Talvo7SceneStatusRXMessage(r.fields)), r.expected)
            << r.name;
    }
    // A zone status message is not a Talvo7 scene report, so it gives no update.
    EXPECT_FALSE(
        device.sceneStateUpdate(ZoneStatusRXMessage(DeviceIdentifier::talvo7B, {})).has_value());
}

// ---- Talvo 10 -------------------------------------------------------------

TEST(Talvo10Status, DimmerAndSceneNumbering) {
    // The two devices differ only in firmware, 120 and 99, which decides whether the reported
    // scene number gets one added.
    Talvo10Device newer(DeviceType::talvo10A, "T10", 5, 120, kAddress, 2431);
    Talvo10Device older(DeviceType::talvo10A, "T10", 5, 99, kAddress, 2431);
    // The message also carries speed 300, a colour and extra values, yet the expected states set
    // only the dimmer. Talvo10 takes nothing else from a zone status.
    const auto message = [](std::optional<SceneState> play, std::uint16_t dimmer) {
        ZoneStatusRXMessage::Fields f;
        f.zone = 0;
        f.scene = 4;
        f.sceneState = play;
        f.dimmer = dimmer;
        f.speed = 300;
        f.colour = 0x00123456;
        f.extraValues = {1, 2, 3, 4};
        return ZoneStatusRXMessage(DeviceIdentifier::talvo10A, f);
    };
    const auto update = [](std::optional<SceneState> play, int dimmer, bool modified, int scene) {
        SceneRuntimeState s = stateWith(play, modified);
        s.dimmer = dimmer;
        return SceneStateUpdate{s, 0, scene};
    };
    struct Row {
        const char* name;
        Device& device;
        ZoneStatusRXMessage message;
        SceneStateUpdate expected;
    };
    // A dimmer of 255 gives 100 and 128 gives 50 (128 x 100 / 255, about 50.2). A full or missing
    // (0xFFFF) dimmer counts as not modified. No play state becomes stopped, and dimmer 0 there is
    // modified. Scene 4 becomes 5 at firmware 120 and stays 4 at 99.
    const Row rows[] = {
        {"full dimmer, firmware above 99", newer, message(SceneState::running, 255),
         update(SceneState::running, 100, false, 5)},
        {"half dimmer", newer, message(SceneState::running, 128),
         update(SceneState::running, 50, true, 5)},
        {"no dimmer is the default", newer, message(SceneState::paused, 0xFFFF),
         update(SceneState::paused, 100, false, 5)},
        {"no play state is stopped", newer, message(std::nullopt, 0),
         update(SceneState::stopped, 0, true, 5)},
        {"firmware 99 counts from 1", older, message(SceneState::running, 255),
         update(SceneState::running, 100, false, 4)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.device.sceneStateUpdate(r.message), r.expected) << r.name;
    }
    // Talvo10 ignores scene status messages.
    EXPECT_FALSE(newer.sceneStateUpdate(SceneStatusRXMessage(DeviceIdentifier::talvo10A, 1, {}))
                     .has_value());
}

// ---- Brond 3 --------------------------------------------------------------

// A zone status report and the scene state it should give.
struct ZoneStatusRow {
    const char* name;
    ZoneStatusRXMessage message;
    SceneRuntimeState expected;
};

// Every Brond3 report here names scene 6 with the brond3A identifier; only the zone and the levels
// vary.
ZoneStatusRXMessage brond3Zone(std::uint16_t zone, std::optional<SceneState> play,
                               std::uint16_t dimmer, std::uint16_t speed, std::uint32_t colour,
                               std::array<std::uint16_t, 4> extraValues) {
    return ZoneStatusRXMessage(DeviceIdentifier::brond3A,
                               {zone, 6, play, dimmer, speed, colour, extraValues});
}

TEST(Brond3Status, ZoneStatus) {
    Brond3Device device(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);
    constexpr std::uint16_t none = 0xFFFF;
    const auto state = [](std::optional<SceneState> play, bool modified, std::optional<int> dimmer,
                          std::optional<int> speed, std::optional<Argb> colour,
                          std::vector<std::optional<int>> extraValues) {
        SceneRuntimeState s = stateWith(play, modified);
        s.dimmer = dimmer;
        s.speed = speed;
        s.colour = colour;
        s.extraColours = extras(std::move(extraValues));
        return s;
    };
    // Levels arrive in tenths with halves rounded up: 5, 15 and 25 give 1, 2 and 3. Of the four
    // extra values the first is dropped and the other three become extras 0 to 2, with 0xFFFF
    // giving no value. Colour 0x0FFFFFFF means none, but 0 becomes opaque black and marks the
    // state modified. With no levels reported the device's default is used, with the play state or
    // stopped, and it is not modified even when the first extra is 7.
    const ZoneStatusRow rows[] = {
        {"levels in tenths",
         brond3Zone(2, SceneState::running, 1000, 500, 0x0FFFFFFF, {none, none, none, none}),
         state(SceneState::running, true, 100, 50, std::nullopt,
               {std::nullopt, std::nullopt, std::nullopt})},
        {"halves round up: 5, 15, 25 give 1, 2, 3",
         brond3Zone(2, SceneState::running, 5, 15, 0x0FFFFFFF, {none, 25, none, none}),
         state(SceneState::running, true, 1, 2, std::nullopt, {25, std::nullopt, std::nullopt})},
        {"raw 25", brond3Zone(2, SceneState::running, 25, 25, 0x0FFFFFFF, {none, none, none, none}),
         state(SceneState::running, true, 3, 3, std::nullopt,
               {std::nullopt, std::nullopt, std::nullopt})},
        {"nothing reported: the default with the play state",
         brond3Zone(2, SceneState::running, none, none, 0x0FFFFFFF, {7, none, none, none}),
         state(SceneState::running, false, 100, 100, 0xFF000000, {0, 0, 0})},
        {"nothing reported, no play state",
         brond3Zone(2, std::nullopt, none, none, 0x0FFFFFFF, {none, none, none, none}),
         state(SceneState::stopped, false, 100, 100, 0xFF000000, {0, 0, 0})},
        {"full levels and zero extras are not modified",
         brond3Zone(2, SceneState::paused, 1000, 1000, 0x0FFFFFFF, {9, 0, none, 0}),
         state(SceneState::paused, false, 100, 100, std::nullopt, {0, std::nullopt, 0})},
        {"an extra colour set is modified; the first extra value is not one",
         brond3Zone(2, SceneState::running, none, none, 0x0FFFFFFF, {9, 1, 2, 3}),
         state(SceneState::running, true, std::nullopt, std::nullopt, std::nullopt, {1, 2, 3})},
        {"any colour, black too, is modified",
         brond3Zone(2, SceneState::running, 1000, 1000, 0x00000000, {none, none, none, none}),
         state(SceneState::running, true, 100, 100, 0xFF000000,
               {std::nullopt, std::nullopt, std::nullopt})},
    };
    for (const ZoneStatusRow& r : rows) {
        // The zone and scene pass through unchanged at firmware 0: zone 2, scene 6.
        EXPECT_EQ(device.sceneStateUpdate(r.message), (SceneStateUpdate{r.expected, 2, 6}))
            << r.name;
    }
    // Zone 0xFFFF gives no update.
    EXPECT_FALSE(device.sceneStateUpdate(brond3Zone(0xFFFF, SceneState::running, 1000, 500, 0, {}))
                     .has_value());
}

TEST(Brond3Status, MainDisplayReportsThePlayingZone) {
    Brond3Device device(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);
    const auto ui = [](std::uint16_t display, std::optional<SceneState> play) {
        UiStatusV2RXMessage::Fields f;
        f.displayNumber = display;
        f.zoneNumber = 4;
        f.sceneState = play;
        return UiStatusV2RXMessage(DeviceIdentifier::brond3A, f);
    };
    // Only display 0 reports: it gives a play-state-only update for zone 4 with no scene index,
    // and a missing play state becomes stopped. Display 1 and Brond5's own status message give
    // nothing on a Brond3.
    EXPECT_EQ(device.sceneStateUpdate(ui(0, SceneState::paused)),
              (SceneStateUpdate{stateWith(SceneState::paused, false), 4, std::nullopt}));
    EXPECT_EQ(device.sceneStateUpdate(ui(0, std::nullopt)),
              (SceneStateUpdate{stateWith(SceneState::stopped, false), 4, std::nullopt}));
    EXPECT_FALSE(device.sceneStateUpdate(ui(1, SceneState::running)).has_value());
    EXPECT_FALSE(device.sceneStateUpdate(Brond5StatusRXMessage({})).has_value());
}

// ---- Brond 5 --------------------------------------------------------------

TEST(Brond5Status, ZoneStatusAndPanelColour) {
    Brond5Device device(DeviceType::brond5A, "B5", 4, 100, kAddress, 2431);
    constexpr std::uint16_t none = 0xFFFF;
    // Saturation travels in the first extra value, and speed 0x1234 is ignored because no expected
    // state sets a speed.
    const auto zone = [](std::uint16_t zoneNumber, std::optional<SceneState> play,
                         std::uint16_t dimmer, std::uint32_t colour, std::uint16_t saturation) {
        return ZoneStatusRXMessage(
            DeviceIdentifier::brond5A,
            {zoneNumber, 2, play, dimmer, 0x1234, colour, {saturation, 1, 2, 3}});
    };
    const auto state = [](std::optional<SceneState> play, bool modified, std::optional<int> dimmer,
                          std::optional<int> saturation, std::optional<Argb> colour) {
        SceneRuntimeState s = stateWith(play, modified);
        s.dimmer = dimmer;
        s.saturation = saturation;
        s.colour = colour;
        return s;
    };
    // Saturation and dimmer 255 give 100 and 128 gives 50. Colour 0xFFFFFFFF means none here,
    // while 0x0FFFFFFF is a colour and becomes 0xFFFFFFFF. A report with nothing in it gives the
    // default but keeps an absent play state absent, where Brond3 turns it into stopped.
    const ZoneStatusRow rows[] = {
        {"nothing reported: the default, play state none stays none",
         zone(3, std::nullopt, none, 0xFFFFFFFF, none),
         state(std::nullopt, false, 100, 100, 0xFF000000)},
        {"full saturation alone is the default",
         zone(3, SceneState::running, none, 0xFFFFFFFF, 255),
         state(SceneState::running, false, 100, 100, 0xFF000000)},
        {"half saturation", zone(3, SceneState::running, none, 0xFFFFFFFF, 128),
         state(SceneState::running, true, std::nullopt, 50, std::nullopt)},
        {"0x0FFFFFFF is a colour here", zone(3, SceneState::running, 255, 0x0FFFFFFF, none),
         state(SceneState::running, true, 100, std::nullopt, 0xFFFFFFFF)},
        {"full dimmer alone", zone(3, SceneState::paused, 255, 0xFFFFFFFF, 255),
         state(SceneState::paused, false, 100, 100, std::nullopt)},
        {"half dimmer", zone(3, SceneState::running, 128, 0xFFFFFFFF, none),
         state(SceneState::running, true, 50, std::nullopt, std::nullopt)},
    };
    // One zone only; firmware 100 counts scenes from 0.
    for (const ZoneStatusRow& r : rows) {
        EXPECT_EQ(device.sceneStateUpdate(r.message), (SceneStateUpdate{r.expected, 0, 3}))
            << r.name;
    }
    // Zone 0xFFFF still gives no update on Brond5.
    EXPECT_FALSE(device.sceneStateUpdate(zone(0xFFFF, SceneState::running, 128, 0xFFFFFFFF, none))
                     .has_value());
    // At firmware 99 the reported scene 2 stays 2, where firmware 100 turns it into 3.
    Brond5Device older(DeviceType::brond5A, "B5", 4, 99, kAddress, 2431);
    EXPECT_EQ(
        older.sceneStateUpdate(zone(3, SceneState::running, 128, 0xFFFFFFFF, none))->sceneIndex, 2);

    SceneRuntimeState orange;
    orange.colour = 0xFFFF8000;
    // The panel status fields 255, 128 and 0 become red, green and blue of 0xFFFF8000; nothing
    // else in the state is set, and the update names zone 0 with no scene.
    EXPECT_EQ(device.sceneStateUpdate(Brond5StatusRXMessage({std::nullopt, 255, 128, 0})),
              (SceneStateUpdate{orange, 0, std::nullopt}));
    // A master version message gives no scene update.
    EXPECT_FALSE(
        device.sceneStateUpdate(MasterVersionRXMessage(DeviceIdentifier::brond5A)).has_value());
}

// ---- Talvo 11 -------------------------------------------------------------

TEST(Talvo11Status, StatusItems) {
    Talvo11Device device(DeviceType::talvo11A, "T11", 6, 0, kAddress, 2431);
    const SceneStatusRXMessage message(DeviceIdentifier::talvo11A, 9,
                                       {
                                           ZoneIndexStatusItem{2},
                                           PriorityStatusItem{120},
                                           ExtraColourStatusItem{1, 65535},
                                           ExtraColourStatusItem{5, 65535},
                                           ColourStatusItem{65535, 0, 32768},
                                           SpeedStatusItem{6000},
                                           DimmerStatusItem{32768},
                                           BlackoutStatusItem{},
                                           SaturationStatusItem{},
                                           SceneStateStatusItem{SceneState::paused},
                                       });
    // In the expected state, speed 6000 becomes 100, dimmer 32768 becomes 50 and extra colour 1 at
    // 65535 becomes 100. The blackout and saturation items leave nothing, and the state stays not
    // modified.
    SceneRuntimeState expected = stateWith(SceneState::paused, false);
    expected.priority = 120;
    // Blue, green, red on the wire: opaque red 0x80, green 0, blue 0xFF.
    expected.colour = 0xFF8000FF;
    expected.speed = 100;
    expected.dimmer = 50;
    // The item for extra colour 5 is dropped: this device has three.
    expected.extraColours = extras({0, 100, 0});
    // The zone comes from the zone index item, 2, and the scene from the message, 9.
    EXPECT_EQ(device.sceneStateUpdate(message), (SceneStateUpdate{expected, 2, 9}));

    // Only what came is set; no zone item leaves the zone open.
    const SceneStatusRXMessage sparse(DeviceIdentifier::talvo11A, 4,
                                      {PriorityStatusItem{0xFFFF}, DimmerStatusItem{65535}});
    // Priority 0xFFFF leaves the priority unset and dimmer 65535 gives 100. The extras still come
    // out as three zeros although no extra item was sent.
    SceneRuntimeState sparseState = stateWith(std::nullopt, false);
    sparseState.dimmer = 100;
    sparseState.extraColours = extras({0, 0, 0});
    EXPECT_EQ(device.sceneStateUpdate(sparse), (SceneStateUpdate{sparseState, std::nullopt, 4}));

    // A Mero 1 has eight extra colours, so index 5 counts there.
    Talvo11Device mero1(DeviceType::mero1A, "M1", 6, 0, kAddress, 2431);
    // On a Mero 1, extra colour index 5 is within range, and 32768 becomes 50.
    const auto update = mero1.sceneStateUpdate(
        SceneStatusRXMessage(DeviceIdentifier::mero1A, 1, {ExtraColourStatusItem{5, 32768}}));
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->state.extraColours, extras({0, 0, 0, 0, 0, 50, 0, 0}));

    // A zone status message gives nothing on Talvo11.
    EXPECT_FALSE(
        device.sceneStateUpdate(ZoneStatusRXMessage(DeviceIdentifier::talvo11A, {})).has_value());
}

// ---- Brond 1 --------------------------------------------------------------

class Brond1Status : public ::testing::Test {
protected:
    static constexpr DeviceIdentifier id = DeviceIdentifier::brondU1;
    // Every test gets a fresh device; its panel state carries over between the helper calls within
    // one test, so their order matters.
    Brond1Device device{DeviceType::brond1A, "B1", 2, 0, kAddress};

    // Each helper wraps one LED message type in mode0. Only scenes takes another mode, which
    // selects running or paused.
    std::optional<SceneStateUpdate> zone(std::uint16_t value) {
        return device.sceneStateUpdate(Brond1LedZoneStateRXMessage(id, Mode::mode0, value));
    }
    std::optional<SceneStateUpdate> scenes(std::uint16_t bits, Mode mode = Mode::mode0) {
        return device.sceneStateUpdate(Brond1LedScenesStateRXMessage(id, mode, bits));
    }
    std::optional<SceneStateUpdate> ledMode(LedState state) {
        return device.sceneStateUpdate(Brond1LedModeStateRXMessage(id, Mode::mode0, state));
    }
    std::optional<SceneStateUpdate> slider(std::uint16_t level) {
        return device.sceneStateUpdate(Brond1LedSliderStateRXMessage(id, Mode::mode0, level));
    }
};

TEST_F(Brond1Status, ZoneThenSceneBitsPowerSequence) {
    // A zone message gives no update; it only records the raw zone and the page derived from it,
    // here 2 and 1.
    EXPECT_FALSE(zone(2).has_value());
    EXPECT_EQ(device.panelState().rawZone, 2);
    EXPECT_EQ(device.panelState().page, 1);

    // Bit 4 is the third button: scene 2 x 8 + 2 - 7 = 11, on page 1.
    const SceneRuntimeState running = stateWith(SceneState::running, true);
    // Mode0 reports running and mode1 reports paused, and each is remembered as lastSceneState.
    EXPECT_EQ(scenes(4, Mode::mode0), (SceneStateUpdate{running, 1, 11}));
    EXPECT_EQ(device.panelState().lastSceneState, running);
    EXPECT_EQ(scenes(4, Mode::mode1),
              (SceneStateUpdate{stateWith(SceneState::paused, true), 1, 11}));
    EXPECT_EQ(device.panelState().lastSceneState, stateWith(SceneState::paused, true));

    // Two lamps at once match no button: the lit scene stays as it was.
    EXPECT_EQ(scenes(5), (SceneStateUpdate{running, 1, 11}));
    // Bits 5 light buttons 1 and 3 at once. They are kept as unmatchedSceneBits, the scene index
    // stays 11 and the play state follows the mode.
    EXPECT_EQ(device.panelState().unmatchedSceneBits, 5);
    // Bit value 128 is the eighth button, so 8 + 8 = 16 on page 1, and the unmatched bits are
    // cleared.
    EXPECT_EQ(scenes(128), (SceneStateUpdate{running, 1, 16}));
    EXPECT_FALSE(device.panelState().unmatchedSceneBits.has_value());

    // No lamp: stopped and not modified.
    EXPECT_EQ(scenes(0), (SceneStateUpdate{stateWith(SceneState::stopped, false), 1, 16}));
    // No lamp lit leaves scene 16 in the update, and the remembered state becomes stopped and not
    // modified.
    EXPECT_EQ(device.panelState().lastSceneState, stateWith(SceneState::stopped, false));

    // A power message reports stopped and modified for the last scene and marks the panel's LEDs
    // off.
    EXPECT_EQ(device.sceneStateUpdate(Brond1LedPowerStateRXMessage(id, Mode::mode0)),
              (SceneStateUpdate{stateWith(SceneState::stopped, true), 1, 16}));
    EXPECT_TRUE(device.panelState().ledsOff);
    // Any LED message lights the panel again.
    EXPECT_FALSE(ledMode(LedState::dimmerLedOn).has_value());
    EXPECT_FALSE(device.panelState().ledsOff);
    // An all-off message in mode2 gives the same stopped, modified report as the power message and
    // sets ledsOff again.
    EXPECT_EQ(device.sceneStateUpdate(Brond1AllLedOffRXMessage(id, Mode::mode2)),
              (SceneStateUpdate{stateWith(SceneState::stopped, true), 1, 16}));
    EXPECT_TRUE(device.panelState().ledsOff);
}

TEST_F(Brond1Status, SceneBitsBeforeAnyZoneStayUnmatched) {
    // Before any zone message the page is unknown, so the update has neither zone nor scene, and
    // the bits wait as unmatched.
    EXPECT_EQ(scenes(4),
              (SceneStateUpdate{stateWith(SceneState::running, true), std::nullopt, std::nullopt}));
    EXPECT_EQ(device.panelState().unmatchedSceneBits, 4);
}

TEST_F(Brond1Status, ZoneValuesFoldIntoFivePages) {
    // The page is (value - 1) mod 5; 13 gives 12 mod 5 = 2, and 0 gives -1. The raw zone is kept
    // exactly as sent.
    const std::pair<std::uint16_t, int> rows[] = {{0, -1}, {1, 0},  {5, 4}, {6, 0},
                                                  {10, 4}, {11, 0}, {13, 2}};
    for (const auto& [value, page] : rows) {
        zone(value);
        EXPECT_EQ(device.panelState().page, page) << value;
        EXPECT_EQ(device.panelState().rawZone, value);
    }
}

TEST_F(Brond1Status, SliderLevelFollowsTheWheelLed) {
    // Zone 1 puts the panel on page 0, and bit 1 is the first button, so scene 1 is lit and
    // running.
    zone(1);
    scenes(1);
    struct Row {
        LedState led;
        std::uint16_t level;
        std::optional<int> dimmer, speed;
        std::optional<Argb> colour;
    };
    // The slider level is read through the LED mode. With the dimmer LED, 500 gives 50, 5 gives 1
    // and 65535 gives nothing; with the speed LED, 1000 gives 100. With the colour LED, 125 gives
    // yellow, 126 nothing and 750 red. An unknown LED gives no value.
    const Row rows[] = {
        {LedState::dimmerLedOn, 500, 50, std::nullopt, std::nullopt},
        {LedState::dimmerLedOn, 5, 1, std::nullopt, std::nullopt},
        {LedState::dimmerLedOn, 65535, std::nullopt, std::nullopt, std::nullopt},
        {LedState::speedLedOn, 1000, std::nullopt, 100, std::nullopt},
        {LedState::colorLedOn, 125, std::nullopt, std::nullopt, 0xFFFFEB3B},
        {LedState::colorLedOn, 126, std::nullopt, std::nullopt, std::nullopt},
        {LedState::colorLedOn, 750, std::nullopt, std::nullopt, 0xFFF44336},
        {LedState::ledUnknown, 500, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.led.text() + " " + std::to_string(r.level));
        ledMode(r.led);
        SceneRuntimeState expected = stateWith(SceneState::running, true);
        expected.dimmer = r.dimmer;
        expected.speed = r.speed;
        expected.colour = r.colour;
        EXPECT_EQ(slider(r.level), (SceneStateUpdate{expected, 0, 1}));
        // The raw level is stored even when no value comes from it.
        EXPECT_EQ(device.panelState().sliderLevel, r.level);
    }
    // Once known, the level goes with every later report.
    ledMode(LedState::dimmerLedOn);
    slider(300);
    // Slider 300 under the dimmer LED becomes dimmer 30 on the next scene report. Bits 2 are the
    // second button, so scene 2, and mode1 makes it paused.
    const auto later = scenes(2, Mode::mode1);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->state.dimmer, 30);
    EXPECT_EQ(later->sceneIndex, 2);
    // The remembered state is the one before the slider level was applied.
    EXPECT_EQ(device.panelState().lastSceneState, stateWith(SceneState::paused, true));
}

TEST_F(Brond1Status, OtherMessagesGiveNothing) {
    device.panelState().ledsOff = true;
    // A zone status message is not an LED message, so it gives nothing and leaves ledsOff set.
    EXPECT_FALSE(
        device.sceneStateUpdate(ZoneStatusRXMessage(DeviceIdentifier::brondU1, {})).has_value());
    EXPECT_TRUE(device.panelState().ledsOff);
}

TEST(Brond1Wheel, ColourOfValue) {
    // 0 and 750 both give red, 10 and 125 yellow, 100 and 1000 black; 126, 30 and -1 map to no
    // wheel colour.
    const std::pair<int, std::optional<Argb>> rows[] = {
        {0, 0xFFF44336},   {750, 0xFFF44336},   {10, 0xFFFFEB3B},   {125, 0xFFFFEB3B},
        {375, 0xFF00BCD4}, {50, 0xFF2196F3},    {875, 0xFFFFFFFF},  {1000, 0xFF000000},
        {100, 0xFF000000}, {126, std::nullopt}, {30, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [level, colour] : rows) {
        EXPECT_EQ(Brond1Device::colourOfValue(level), colour) << level;
    }
    // The wheel has eight entries, from red first to black last; this is the order used to break
    // ties when matching colours.
    ASSERT_EQ(Brond1Device::wheelColours().size(), 8U);
    EXPECT_EQ(Brond1Device::wheelColours().front().name, "red");
    EXPECT_EQ(Brond1Device::wheelColours().back().name, "black");
}

TEST(SoftwareStatus, NeverReportsSceneState) {
    PommerixDevice pommerix(DeviceType::pommerix, "P", 7, 0, kAddress, 2431);
    CloudTalvo11Device cloud(DeviceType::mero2A, "C", 9, 0, kAddress, "id-9");
    // Even a scene status message carrying a dimmer gives no update on the software and cloud
    // devices.
    const SceneStatusRXMessage message(DeviceIdentifier::mero2A, 1, {DimmerStatusItem{100}});
    EXPECT_FALSE(pommerix.sceneStateUpdate(message).has_value());
    EXPECT_FALSE(cloud.sceneStateUpdate(message).has_value());
}

}  // namespace
}  // namespace qr
