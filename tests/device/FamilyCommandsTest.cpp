/*
 * Checks the wire frames that each device family builds for scene trigger commands and for status
 * requests, comparing hex strings of encoded messages with expected byte sequences. A fixture pins
 * the wall clock to a fixed value so that the message ids inside frames are predictable.
 * expectCases runs a table of CommandCase rows through Device::buildMessages and framesOf. The
 * Brond1 tests also drive the panel state kept on the device, because the frames a call builds
 * depend on the LED mode remembered from earlier calls, and each call updates that mode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/WallClock.hpp"
#include "device/model/DeviceClasses.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::toHex;

const Ipv4Address kAddress(10, 0, 0, 9);
constexpr std::int64_t kId = 0x0102030405060708;
// kId written little-endian, least significant byte first. This is the form in which the fixed
// clock value shows up inside frames that carry a message id.
const Bytes kIdBytes = hex("08 07 06 05 04 03 02 01");

// Built messages carry no identifier; the worker encodes them with the
// connected device's, as done here.
std::vector<std::string> framesOf(const std::vector<TXMessagePtr>& messages,
                                  DeviceIdentifier fallback) {
    // Each message is first checked to carry no identifier of its own and is then encoded with the
    // fallback; the message text is printed on failure.
    std::vector<std::string> out;
    for (const TXMessagePtr& message : messages) {
        EXPECT_FALSE(message->deviceIdentifier().has_value()) << message->text();
        out.push_back(toHex(message->encode(fallback)));
    }
    return out;
}

// Turns expected frames into hex strings so they compare with framesOf output element by element,
// and a mismatch prints as readable bytes.
std::vector<std::string> hexOf(const std::vector<Bytes>& frames) {
    std::vector<std::string> out;
    for (const Bytes& frame : frames) {
        out.push_back(toHex(frame));
    }
    return out;
}

// The values of an action, all at their defaults; set one with act().withDimmer(50).
SceneActionValues act() {
    return {};
}

// Builds a scene with the given scene and zone index. withState attaches
// SceneRuntimeState::withDefaults(0); passing false leaves the state empty, which the Brond1 tests
// use to show that a scene of unknown state builds nothing.
ZoneScene sceneAt(int sceneIndex, int zoneIndex, bool withState = true) {
    ZoneScene scene{"Scene", sceneIndex, zoneIndex, std::nullopt};
    if (withState) {
        scene.state = SceneRuntimeState::withDefaults(0);
    }
    return scene;
}

// One row of a command table: a trace name, the command, the action values and the frames expected
// in order. An empty expected list means the family builds nothing for that command.
struct CommandCase {
    const char* name;
    TriggerCommand command;
    SceneActionValues values;
    std::vector<Bytes> expected;
};

class FamilyCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the wall clock at kId so that message ids encoded into frames equal kIdBytes.
        // TearDown installs an empty source so that later tests do not see the fixed clock.
        setWallClockSource([] { return kId; });
    }
    void TearDown() override { setWallClockSource({}); }

    // Runs every case against the same device and scene and encodes with the device's own
    // identifier; SCOPED_TRACE names the failing row.
    static void expectCases(Device& device, const ZoneScene& scene,
                            const std::vector<CommandCase>& cases) {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(
                framesOf(device.buildMessages(scene, c.command, c.values), device.identifier()),
                hexOf(c.expected));
        }
    }
};

TEST_F(FamilyCommands, Talvo7SceneStateMessages) {
    Talvo7Device device(DeviceType::talvo7, "T7", 1, 0, kAddress);
    // Each Talvo7 frame is the identifier text, op 6D 00, then scene, zone, command and a level.
    // Dimmer 45 goes out as 0x01C2 = 450 and speed 33 as 0x014A = 330, so levels are sent in
    // tenths. Colour 0xFF123456 becomes 56 34 12, and -5 is pinned to 0. Off sends scene 0 with
    // the same command byte 01 as on. Reset sends command 04 and then a bare 6E 00 status request.
    // Pause, hue and extra colour build nothing.
    const Bytes head = ascii("Talvo_7B") + hex("6D 00");
    // Scene 12 of zone 2.
    expectCases(
        device, sceneAt(12, 2),
        {
            {"off starts scene 0 in the zone",
             TriggerCommand::sceneOff,
             {},
             {head + hex("00 00 02 00 01 00 00 00 00 00")}},
            {"on",
             TriggerCommand::sceneOn,
             act().withDimmer(70),
             {head + hex("0C 00 02 00 01 00 00 00 00 00")}},
            {"reset then status request",
             TriggerCommand::sceneReset,
             act().withColour(0xFF123456),
             {head + hex("0C 00 02 00 04 00 00 00 00 00"), ascii("Talvo_7B") + hex("6E 00")}},
            {"dimmer 45",
             TriggerCommand::sceneDimmerSet,
             act().withDimmer(45),
             {head + hex("0C 00 02 00 05 00 C2 01 00 00")}},
            {"speed 33",
             TriggerCommand::sceneSpeedSet,
             act().withSpeed(33),
             {head + hex("0C 00 02 00 06 00 4A 01 00 00")}},
            {"colour as blue green red",
             TriggerCommand::sceneColorSet,
             act().withColour(0xFF123456),
             {head + hex("0C 00 02 00 07 00 56 34 12 00")}},
            {"negative dimmer pinned to 0",
             TriggerCommand::sceneDimmerSet,
             act().withDimmer(-5),
             {head + hex("0C 00 02 00 05 00 00 00 00 00")}},
            {"pause off", TriggerCommand::scenePauseOff, {}, {}},
            {"pause on", TriggerCommand::scenePauseOn, {}, {}},
            {"hue", TriggerCommand::sceneHueSet, {}, {}},
            {"extra colour",
             TriggerCommand::sceneExtraColorSet,
             act().withExtraColour(ExtraColourValue{0, 50}),
             {}},
        });
}

TEST_F(FamilyCommands, Talvo11SceneTriggerPayloads) {
    Talvo11Device device(DeviceType::talvo11A, "T11", 6, 0, kAddress, 2431);
    // Identifier, op code, message id, a constant 1, then the frame length.
    const Bytes head = ascii("Talvo11A") + hex("0A 01") + kIdBytes + hex("01 00");
    // The head is 20 bytes (8 text, 2 op, 8 id, 2), so off's seven trailing bytes make the length
    // 0x1B = 27. After the length come the command (00 off up to 0C extra colour), a count of the
    // bytes that follow (03 before 04 00 64), scene 4 little-endian, then the values. Dimmer 50
    // becomes 0x8000 and 150 is pinned to 0xFFFF. Speed 50 becomes 0x0BB8 = 3000. Each colour byte
    // is doubled into 16 bits, so 0x33 becomes 0x3333. On, off and pause carry 0x64 = 100; reset
    // carries 00.
    expectCases(
        device, sceneAt(4, 0),
        {
            {"off", TriggerCommand::sceneOff, {}, {head + hex("1B 00 00 03 04 00 64")}},
            {"on", TriggerCommand::sceneOn, {}, {head + hex("1B 00 01 03 04 00 64")}},
            {"pause off", TriggerCommand::scenePauseOff, {}, {head + hex("1B 00 02 03 04 00 64")}},
            {"pause on", TriggerCommand::scenePauseOn, {}, {head + hex("1B 00 03 03 04 00 64")}},
            {"reset", TriggerCommand::sceneReset, {}, {head + hex("1B 00 04 03 04 00 00")}},
            {"dimmer 50 rounds the half up to 32768",
             TriggerCommand::sceneDimmerSet,
             act().withDimmer(50),
             {head + hex("1D 00 05 05 04 00 00 00 80")}},
            {"dimmer 150 pinned to the top",
             TriggerCommand::sceneDimmerSet,
             act().withDimmer(150),
             {head + hex("1D 00 05 05 04 00 00 FF FF")}},
            {"speed 50",
             TriggerCommand::sceneSpeedSet,
             act().withSpeed(50),
             {head + hex("1D 00 06 05 04 00 00 B8 0B")}},
            {"colour in red, green, blue order",
             TriggerCommand::sceneColorSet,
             act().withColour(0xFF336699),
             {head + hex("21 00 07 09 04 00 00 33 33 66 66 99 99")}},
            {"magenta",
             TriggerCommand::sceneColorSet,
             act().withColour(0xFFFF00FF),
             {head + hex("21 00 07 09 04 00 00 FF FF 00 00 FF FF")}},
            {"hue is zero in three bytes",
             TriggerCommand::sceneHueSet,
             act().withHue(120),
             {head + hex("1E 00 0B 06 04 00 00 00 00 00")}},
            {"extra colour 2 at 50",
             TriggerCommand::sceneExtraColorSet,
             act().withExtraColour(ExtraColourValue{2, 50}),
             {head + hex("1F 00 0C 07 04 00 00 02 00 00 80")}},
            {"no extra colour", TriggerCommand::sceneExtraColorSet, {}, {}},
            {"extra colour without a value",
             TriggerCommand::sceneExtraColorSet,
             act().withExtraColour(ExtraColourValue{1, std::nullopt}),
             {}},
        });
    // Checks the full encoding once: 20 head bytes plus nine trailing bytes give 29, which matches
    // the length byte 0x1D in the dimmer row.
    const auto dimmer =
        device.buildMessages(sceneAt(4, 0), TriggerCommand::sceneDimmerSet, act().withDimmer(50));
    ASSERT_EQ(dimmer.size(), 1U);
    EXPECT_EQ(dimmer[0]->encode(device.identifier()).size(), 29U);
}

TEST_F(FamilyCommands, ExtendedSceneStateFamilies) {
    Talvo10Device talvo10(DeviceType::talvo10A, "T10", 5, 0, kAddress, 2431);
    Brond3Device brond3(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);
    Brond5Device brond5(DeviceType::brond5A, "B5", 4, 0, kAddress, 2431);
    const ZoneScene scene = sceneAt(5, 1);
    // Shared action values: dimmer 50, colour 0xFF102030 (sent as 30 20 10) and speed 30. Each
    // family scales them differently below.
    const SceneActionValues values = act().withDimmer(50).withColour(0xFF102030).withSpeed(30);
    // Scene, 0, command, dimmer, speed, two zero bytes, blue, green, red, 0.
    const Bytes t10 = ascii("TALVO10A") + hex("6D 00 05 00 00");
    const Bytes b3 = ascii("Brond_3A") + hex("6D 00 05 00 00");
    const Bytes b5 = ascii("Brond_5A") + hex("6D 00 05 00 00");
    {
        // For Talvo10, dimmer 50 goes out as 0x80 and 100 as 0xFF, and speed 30 is sent unscaled
        // as 0x1E. A dimmer set with no colour leaves the colour bytes zero. Only on, reset and
        // dimmer set build frames.
        SCOPED_TRACE("talvo 10: dimmer of 255, speed as given");
        expectCases(talvo10, scene,
                    {
                        {"on",
                         TriggerCommand::sceneOn,
                         values,
                         {t10 + hex("01 80 00 1E 00 00 00 30 20 10 00")}},
                        {"reset",
                         TriggerCommand::sceneReset,
                         values,
                         {t10 + hex("04 80 00 1E 00 00 00 30 20 10 00")}},
                        {"dimmer without colour",
                         TriggerCommand::sceneDimmerSet,
                         act().withDimmer(100),
                         {t10 + hex("05 FF 00 00 00 00 00 00 00 00 00")}},
                        {"off", TriggerCommand::sceneOff, values, {}},
                        {"pause off", TriggerCommand::scenePauseOff, values, {}},
                        {"speed", TriggerCommand::sceneSpeedSet, values, {}},
                        {"colour", TriggerCommand::sceneColorSet, values, {}},
                        {"hue", TriggerCommand::sceneHueSet, values, {}},
                    });
    }
    {
        // For Brond3, dimmer 50 goes out as 0x01F4 = 500 and 40 as 0x0190 = 400. Speed 30 becomes
        // 0x012C = 300 and 50 becomes 0x01F4 = 500, so both are multiplied by ten. Hue and extra
        // colour build nothing.
        SCOPED_TRACE("brond 3: dimmer of 2000 at scale 200, speed of 6000 at scale 600");
        expectCases(brond3, scene,
                    {
                        {"off",
                         TriggerCommand::sceneOff,
                         values,
                         {b3 + hex("00 F4 01 2C 01 00 00 30 20 10 00")}},
                        {"pause on",
                         TriggerCommand::scenePauseOn,
                         values,
                         {b3 + hex("03 F4 01 2C 01 00 00 30 20 10 00")}},
                        {"speed 50 with dimmer 40",
                         TriggerCommand::sceneSpeedSet,
                         act().withDimmer(40).withSpeed(50),
                         {b3 + hex("06 90 01 F4 01 00 00 00 00 00 00")}},
                        {"colour",
                         TriggerCommand::sceneColorSet,
                         values,
                         {b3 + hex("07 F4 01 2C 01 00 00 30 20 10 00")}},
                        {"hue", TriggerCommand::sceneHueSet, values, {}},
                        {"extra colour", TriggerCommand::sceneExtraColorSet, values, {}},
                    });
    }
    {
        // For Brond5, dimmer 50 goes out as 0x80 and 100 as 0xFF. The speed bytes stay 00 even
        // with speed 30. The hue frame carries dimmer 00 although the values hold 50. Pause on,
        // speed and extra colour build nothing.
        SCOPED_TRACE("brond 5: dimmer of 255, speed always 0");
        expectCases(brond5, scene,
                    {
                        {"off",
                         TriggerCommand::sceneOff,
                         values,
                         {b5 + hex("00 80 00 00 00 00 00 30 20 10 00")}},
                        {"colour",
                         TriggerCommand::sceneColorSet,
                         act().withDimmer(100).withColour(0xFFAABBCC),
                         {b5 + hex("07 FF 00 00 00 00 00 CC BB AA 00")}},
                        {"hue with dimmer 0",
                         TriggerCommand::sceneHueSet,
                         values,
                         {b5 + hex("0B 00 00 00 00 00 00 30 20 10 00")}},
                        {"pause on", TriggerCommand::scenePauseOn, values, {}},
                        {"speed", TriggerCommand::sceneSpeedSet, values, {}},
                        {"extra colour", TriggerCommand::sceneExtraColorSet, values, {}},
                    });
    }
}

// The rows show eight scenes per page. On page p, scenes 8p+1 to 8p+8 map to buttons 1 to 8, scene
// 8p maps to noSceneButton, and a scene past the page gives no button. For example, scene 37 on
// page 4 is 37 - 32 = 5, so button 5.
TEST(Brond1SceneButtons, EightScenesAPage) {
    struct Row {
        int scene, page;
        std::optional<Brond1SceneButton> button;
    };
    const Row rows[] = {
        {1, 0, Brond1SceneButton::sceneButton1},
        {8, 0, Brond1SceneButton::sceneButton8},
        {9, 0, std::nullopt},
        {0, 0, Brond1SceneButton::noSceneButton},
        {11, 1, Brond1SceneButton::sceneButton3},
        {8, 1, Brond1SceneButton::noSceneButton},
        {9, 1, Brond1SceneButton::sceneButton1},
        {16, 1, Brond1SceneButton::sceneButton8},
        {17, 1, std::nullopt},
        {37, 4, Brond1SceneButton::sceneButton5},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sceneButtonForScene(r.scene, r.page), r.button)
            << "scene " << r.scene << " page " << r.page;
    }
}

TEST(Brond1Wheel, NearestColourTakesTheFirstOfEquals) {
    struct Row {
        const char* name;
        Argb colour;
        int value;
    };
    // The alpha byte plays no part in the match, and when two wheel colours are equally near, the
    // earlier entry of the table wins. Mid grey, for instance, lands on green, value 20.
    const Row rows[] = {
        {"pure red", 0xFFFF0000, 0},
        {"the table's blue", 0xFF2196F3, 50},
        {"mid grey is nearest green", 0xFF808080, 20},
        {"alpha ignored", 0x00F44336, 0},
        {"near blue", 0xFF2090F0, 50},
        {"white", 0xFFFEFEFE, 90},
        {"black", 0xFF010101, 100},
        // Each of these lies exactly as far from both colours named.
        {"red = yellow tie goes to red", 0xFFC09C0F, 0},
        {"yellow = green tie goes to yellow", 0xFF8FFC0C, 10},
        {"green = purple tie goes to green", 0xFF25397B, 20},
        {"green = white tie goes to green", 0xFF99FFA2, 20},
        {"blue = black tie goes to blue", 0xFF062493, 50},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Brond1Device::nearestColourValue(r.colour), r.value) << r.name;
    }
}

// Every test gets one Brond1 device whose panel state lasts across build calls within that test.
// release is the press frame ending 00 00 FF and select the one ending 00 04 FF; build encodes
// them with brondU1.
class Brond1Buttons : public FamilyCommands {
protected:
    Brond1Device device{DeviceType::brond1A, "B1", 2, 0, kAddress};
    const Bytes head = ascii("Brond_U1") + hex("65 00");
    const Bytes release = head + hex("00 00 FF");
    const Bytes select = head + hex("00 04 FF");

    std::vector<std::string> build(const ZoneScene& scene, TriggerCommand command,
                                   SceneActionValues values = {}) {
        return framesOf(device.buildMessages(scene, command, values), DeviceIdentifier::brondU1);
    }
};

TEST_F(Brond1Buttons, StaticMessagesAreSharedAndUntouched) {
    // releaseMessage hands back the same shared object on every call. The checks below show that
    // encoding it leaves no identifier stored on it.
    const TXMessagePtr& releaseMessage = Brond1Device::releaseMessage();
    EXPECT_EQ(releaseMessage.get(), Brond1Device::releaseMessage().get());
    EXPECT_EQ(toHex(releaseMessage->encode(DeviceIdentifier::brondU1)), toHex(release));
    EXPECT_EQ(toHex(Brond1Device::selectMessage()->encode(DeviceIdentifier::brondU1)),
              toHex(select));
    // Encoding for one device leaves nothing behind for the next.
    EXPECT_FALSE(releaseMessage->deviceIdentifier().has_value());

    // With the speed LED already on, a speed set needs no LED step, so the level frame comes first
    // and the shared release object is the second message.
    device.panelState().ledState = LedState::speedLedOn;
    const auto messages =
        device.buildMessages(sceneAt(11, 1), TriggerCommand::sceneSpeedSet, act().withSpeed(20));
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[1].get(), releaseMessage.get());
}

TEST_F(Brond1Buttons, SceneActions) {
    const ZoneScene scene11 = sceneAt(11, 1);  // sceneButton3
    device.panelState().ledState = LedState::dimmerLedOn;
    // With the dimmer LED on, scene 11 uses button 3. sceneOn does not press a button: it sends op
    // 06 with the scene number, 0x0B little-endian.
    EXPECT_EQ(build(scene11, TriggerCommand::sceneOn),
              hexOf({ascii("Brond_U1") + hex("06 00 0B 00")}));
    // Pause off presses the 04 00 FF button and then releases it. Reset presses 00 00 FF,
    // releases, and then does the same pause-off press and release.
    EXPECT_EQ(build(scene11, TriggerCommand::scenePauseOff),
              hexOf({head + hex("04 00 FF"), release}));
    EXPECT_EQ(build(scene11, TriggerCommand::sceneReset),
              hexOf({head + hex("00 00 FF"), release, head + hex("04 00 FF"), release}));
    // The dimmer level goes straight into the press frame, 45 = 0x2D, while 250 is pinned to 0x64
    // = 100.
    EXPECT_EQ(build(scene11, TriggerCommand::sceneDimmerSet, act().withDimmer(45)),
              hexOf({head + hex("00 00 2D"), release}));
    EXPECT_EQ(build(scene11, TriggerCommand::sceneDimmerSet, act().withDimmer(250)),
              hexOf({head + hex("00 00 64"), release}));
    // Brond1 builds no frame for these commands, whatever the scene.
    for (TriggerCommand nothing :
         {TriggerCommand::sceneOff, TriggerCommand::scenePauseOn, TriggerCommand::sceneHueSet,
          TriggerCommand::sceneExtraColorSet}) {
        EXPECT_TRUE(build(scene11, nothing).empty()) << nothing.text();
    }

    // Before the page: noSceneButton still counts as a button.
    EXPECT_EQ(build(sceneAt(8, 1), TriggerCommand::scenePauseOff),
              hexOf({head + hex("00 00 FF"), release}));
    // After the page: only what needs no scene button.
    const ZoneScene scene17 = sceneAt(17, 1);
    // Scene 17 on page 1 has no button, yet sceneOn still works because it sends the scene number,
    // 0x11 = 17.
    EXPECT_EQ(build(scene17, TriggerCommand::sceneOn),
              hexOf({ascii("Brond_U1") + hex("06 00 11 00")}));
    EXPECT_TRUE(build(scene17, TriggerCommand::scenePauseOff).empty());
    EXPECT_TRUE(build(scene17, TriggerCommand::sceneReset).empty());
    EXPECT_TRUE(build(scene17, TriggerCommand::sceneDimmerSet, act().withDimmer(45)).empty());
    // The LED is still dimmerLedOn from the top of this test, so a speed set here only steps the
    // LED once and sends no level.
    EXPECT_EQ(build(scene17, TriggerCommand::sceneSpeedSet), hexOf({select, release}));

    // A scene whose state is not known yet gets nothing.
    for (TriggerCommand command : TriggerCommand::values()) {
        // Every command gives nothing when the scene's state is empty.
        EXPECT_TRUE(build(sceneAt(11, 1, false), command).empty()) << command.text();
    }
}

TEST_F(Brond1Buttons, LevelActionsFirstMoveTheWheelLed) {
    const ZoneScene scene = sceneAt(11, 1);
    // Unknown LED: one step, and the value waits for the next action.
    EXPECT_EQ(build(scene, TriggerCommand::sceneDimmerSet, act().withDimmer(45)),
              hexOf({select, release}));
    EXPECT_EQ(device.panelState().ledState, LedState::dimmerLedOn);
    EXPECT_EQ(build(scene, TriggerCommand::sceneDimmerSet, act().withDimmer(45)),
              hexOf({head + hex("00 00 2D"), release}));

    // From dimmer to speed is one select. Once the speed LED is on, speed 30 goes out as 0x1E.
    EXPECT_EQ(build(scene, TriggerCommand::sceneSpeedSet, act().withSpeed(30)),
              hexOf({select, release}));
    EXPECT_EQ(build(scene, TriggerCommand::sceneSpeedSet, act().withSpeed(30)),
              hexOf({head + hex("00 00 1E"), release}));

    // Speed to colour is one step; dimmer to colour two.
    EXPECT_EQ(build(scene, TriggerCommand::sceneColorSet, act().withColour(0xFF2090F0)),
              hexOf({select, release}));
    EXPECT_EQ(device.panelState().ledState, LedState::colorLedOn);
    EXPECT_EQ(build(scene, TriggerCommand::sceneColorSet, act().withColour(0xFF2090F0)),
              hexOf({head + hex("00 00 32"), release}));
    device.panelState().ledState = LedState::dimmerLedOn;
    // Starting from the dimmer LED, two selects are needed before colour, and the colour value
    // still waits for a later call.
    EXPECT_EQ(build(scene, TriggerCommand::sceneColorSet, act().withColour(0xFF2090F0)),
              hexOf({select, release, select, release}));
    EXPECT_EQ(device.panelState().ledState, LedState::colorLedOn);
}

TEST_F(Brond1Buttons, LedModeStepsForEveryPair) {
    struct Row {
        std::optional<LedState> from;
        LedState to;
        int selects;
    };
    // The LED steps through dimmer, speed, colour and back to dimmer, so the select count is (to -
    // from) mod 3; colour to speed, for example, takes two. A state that is absent or unknown
    // costs one select. After every row the panel holds the target state.
    const Row rows[] = {
        {LedState::dimmerLedOn, LedState::dimmerLedOn, 0},
        {LedState::dimmerLedOn, LedState::speedLedOn, 1},
        {LedState::dimmerLedOn, LedState::colorLedOn, 2},
        {LedState::speedLedOn, LedState::dimmerLedOn, 2},
        {LedState::speedLedOn, LedState::speedLedOn, 0},
        {LedState::speedLedOn, LedState::colorLedOn, 1},
        {LedState::colorLedOn, LedState::dimmerLedOn, 1},
        {LedState::colorLedOn, LedState::speedLedOn, 2},
        {LedState::colorLedOn, LedState::colorLedOn, 0},
        {std::nullopt, LedState::colorLedOn, 1},
        {LedState::ledUnknown, LedState::speedLedOn, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((r.from ? r.from->text() : std::string("none")) + " -> " + r.to.text());
        device.panelState().ledState = r.from;
        std::vector<Bytes> expected;
        for (int i = 0; i < r.selects; ++i) {
            expected.push_back(select);
            expected.push_back(release);
        }
        EXPECT_EQ(framesOf(device.ledModeMessages(r.to), DeviceIdentifier::brondU1),
                  hexOf(expected));
        EXPECT_EQ(device.panelState().ledState, r.to);
    }
}

TEST_F(FamilyCommands, StatusRequestsPerFamily) {
    std::vector<Zone> zones{Zone("A"), Zone("B"), Zone("C")};
    zones[0].scenes = {sceneAt(3, 0), sceneAt(7, 0)};
    zones[2].scenes = {sceneAt(2, 2)};

    Talvo7Device talvo7(DeviceType::talvo7, "T7", 1, 0, kAddress);
    Brond1Device brond1(DeviceType::brond1A, "B1", 2, 0, kAddress);
    Brond3Device brond3(DeviceType::brond3, "B3", 3, 0, kAddress, 2431);
    Brond5Device brond5(DeviceType::brond5A, "B5", 4, 0, kAddress, 2431);
    Talvo10Device talvo10(DeviceType::talvo10A, "T10", 5, 0, kAddress, 2431);
    Talvo11Device talvo11(DeviceType::talvo11A, "T11", 6, 0, kAddress, 2431);
    PommerixDevice pommerix(DeviceType::pommerix, "P", 7, 0, kAddress, 2431);
    CloudTalvo11Device cloud(DeviceType::mero2A, "C", 9, 0, kAddress, "id-9");

    // Zone-based families send one 25 00 request per zone index, here 00 00, 01 00 and 02 00,
    // whether or not the zone has scenes.
    const auto zoneStatus = [](const char* identifier) {
        std::vector<Bytes> out;
        for (const char* zone : {"00 00", "01 00", "02 00"}) {
            out.push_back(ascii(identifier) + hex("25 00") + kIdBytes + hex(zone));
        }
        return out;
    };
    // Talvo11 asks per scene with op 0B 01. The 20-byte head plus four bytes gives length 0x18 =
    // 24, and the scene index ends the frame.
    const Bytes sceneStatus = ascii("Talvo11A") + hex("0B 01") + kIdBytes + hex("01 00 18 00");
    struct Row {
        const char* name;
        const Device& device;
        std::vector<Bytes> expected;
    };
    // Zone B has no scenes, so Talvo11 sends three requests, for scenes 3, 7 and 2 in zone order.
    // Brond1 sends a single fixed 6C 00 request, and Talvo7, Pommerix and the cloud device send
    // none.
    const Row rows[] = {
        {"talvo 7", talvo7, {}},
        {"brond 1", brond1, {ascii("Brond_U1") + hex("6C 00 00 00 FF")}},
        {"brond 3", brond3, zoneStatus("Brond_3A")},
        {"brond 5", brond5, zoneStatus("Brond_5A")},
        {"talvo 10", talvo10, zoneStatus("TALVO10A")},
        {"talvo 11: every scene of every zone in order",
         talvo11,
         {sceneStatus + hex("03 00"), sceneStatus + hex("07 00"), sceneStatus + hex("02 00")}},
        {"pommerix", pommerix, {}},
        {"cloud", cloud, {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(framesOf(r.device.statusRequests(zones), r.device.identifier()),
                  hexOf(r.expected))
            << r.name;
    }
    // With no zones at all, neither the per-zone family nor the per-scene family builds a request.
    EXPECT_TRUE(talvo10.statusRequests({}).empty());
    EXPECT_TRUE(talvo11.statusRequests({}).empty());
}

TEST_F(FamilyCommands, SoftwareAndCloudDevicesBuildNothing) {
    PommerixDevice pommerix(DeviceType::pommerix, "P", 7, 0, kAddress, 2431);
    CloudTalvo11Device cloud(DeviceType::mero2A, "C", 9, 0, kAddress, "id-9");
    // For every command, Pommerix and the cloud device build nothing, even with a dimmer value
    // set.
    for (TriggerCommand command : TriggerCommand::values()) {
        EXPECT_TRUE(pommerix.buildMessages(sceneAt(1, 0), command, act().withDimmer(50)).empty());
        EXPECT_TRUE(cloud.buildMessages(sceneAt(1, 0), command, act().withDimmer(50)).empty());
    }
}

}  // namespace
}  // namespace qr
