/*
 * Checks how ControllerRemoteAgent turns scene actions into outgoing messages for each kind of
 * connected device. The fixture connects a device of the chosen kind, clears what connecting
 * posted, and renders every message posted after that as a comparable line: the key and the frame
 * in hex for a local device, or the event and JSON data for a cloud request. The table cases cover
 * a few things: the start message sent first for a stopped or stopping scene, the priority lock
 * with its popup, the zone card controls that skip both, and the scaling of slider positions into
 * each device's value range.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AgentHarness.hpp"
#include "core/ControlIdentifier.hpp"
#include "core/SceneActions.hpp"
#include "core/SceneControl.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using test::AgentHarness;
using test::ascii;
using test::hex;
using test::toHex;

// A posted local message as "<key> <frame hex>" ("-" without key), a remote
// request as "remote <event> <argument>".
std::string tx(const std::string& key, const Bytes& frame) {
    // A message without a key shows up as "-" followed by its frame.
    return key + " " + toHex(frame);
}
std::string remote(const std::string& event, const std::string& data) {
    return "remote " + event + " " + data;
}

// The device kinds that a case can connect; none connects nothing at all.
enum class Kind { none, talvo10, talvo7, brond3, cloud, pommerix };

// Text for the case traces only.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::none:
            return "no device";
        case Kind::talvo10:
            return "talvo 10 (paced)";
        case Kind::talvo7:
            return "talvo 7 (udp)";
        case Kind::brond3:
            return "brond 3";
        case Kind::cloud:
            return "cloud";
        case Kind::pommerix:
            return "pommerix";
    }
    return "?";
}

// Scene 5 of zone 1 on a Brond 3 (dimmer range 200, speed range 600): the
// command byte, then dimmer and speed of the device's wire ranges (2000 and
// 6000), then blue, green, red.
Bytes brond3(const char* body) {
    // The "Brond_3A" name bytes and the scene header come first; `body` supplies the rest of the
    // frame.
    return ascii("Brond_3A") + hex("6D 00 05 00 00") + hex(body);
}

// Fixture with one agent built on the harness's fake spawner. It owns the connected device, whose
// identifier is used to encode the frames.
class SceneActions : public AgentHarness {
protected:
    ControllerRemoteAgent agent{notifiers, fakeSpawner()};
    std::unique_ptr<Device> device;

    // For Kind::none the device stays null and no connection is reported, so the agent has nothing
    // to send to.
    void connect(Kind kind) {
        switch (kind) {
            case Kind::none:
                return;
            case Kind::talvo10:
                device = makeDevice(DeviceIdentifier::talvo10A);
                break;
            case Kind::talvo7:
                device = makeDevice(DeviceIdentifier::talvo7B);
                break;
            case Kind::brond3:
                device = makeDevice(DeviceIdentifier::brond3A);
                break;
            case Kind::cloud:
                device = makeCloudDevice();
                break;
            case Kind::pommerix:
                device = makeDevice(DeviceIdentifier::pommerix);
                break;
        }
        report(Event::deviceConnected, device.get());
    }

    // Drains the pending work first, so that every message the action caused is already in
    // `posted`. A TX message is encoded with the connected device's identifier, so one may only
    // show up while a device is set.
    std::vector<std::string> sent() {
        drain();
        std::vector<std::string> out;
        for (const auto& m : posted) {
            if (const auto* t = dynamic_cast<const TXWorkerMessage*>(m.get())) {
                out.push_back(tx(t->key.value_or("-"), t->message->encode(device->identifier())));
            } else if (const auto* r = dynamic_cast<const RemoteRequestWorkerMessage*>(m.get())) {
                const WebSocketIOMessage wire = r->request->toMessage();
                // A request without data is shown with the word "none" in place of JSON.
                out.push_back(remote(wire.event, wire.data ? wire.data->dump() : "none"));
            } else {
                // Any other message, such as a show map or status request, appears by its text.
                out.push_back(m->text());
            }
        }
        return out;
    }

    // Scene 5 of zone 1; none for `play` leaves it without state.
    static ZoneScene scene(std::optional<SceneState> play,
                           std::optional<int> priority = std::nullopt) {
        ZoneScene out{"Intro", 5, 1, std::nullopt};
        if (play) {
            out.state = SceneRuntimeState::withDefaults(0);
            out.state->playState = *play;
            out.state->priority = priority;
        }
        return out;
    }
};

// Ten identifiers, in this order, each keyed by its own name. startKey adds ":start" to the key
// and gives none for no control.
TEST(ControlIdentifier, KeysAreTheNames) {
    ASSERT_EQ(ControlIdentifier::count(), 10U);
    const char* keys[] = {"rgbWheel",           "temperatureWheel",
                          "dimmerSlider",       "speedSlider",
                          "saturationSlider",   "extraColour1Slider",
                          "extraColour2Slider", "extraColour3Slider",
                          "favouriteColour",    "button"};
    for (std::size_t i = 0; i < ControlIdentifier::count(); ++i) {
        EXPECT_EQ(ControlIdentifier::values()[i].key(), keys[i]);
    }
    EXPECT_EQ(startKey(ControlIdentifier::speedSlider), "speedSlider:start");
    EXPECT_EQ(startKey(std::nullopt), std::nullopt);
}

// Table of device kind, scene state, command and control against the lines expected out.
TEST_F(SceneActions, MessagesAndKeysByDeviceStateAndControl) {
    const Bytes t10 = ascii("TALVO10A") + hex("6D 00 05 00 00");
    const Bytes t7 = ascii("Talvo_7B") + hex("6D 00 05 00 01 00");
    const Bytes b3 = ascii("Brond_3A") + hex("6D 00 05 00 00");
    // The start goes out under the control's key plus ":start", so it is kept apart from the value
    // message keyed by the control alone.
    const std::string t10On =
        tx("dimmerSlider:start", t10 + hex("01 00 00 00 00 00 00 00 00 00 00"));
    // On this family the dimmer goes out as the single byte 0x66, which is 102, or 40 percent of
    // 255.
    const std::string t10Dim40 = tx("dimmerSlider", t10 + hex("05 66 00 00 00 00 00 00 00 00 00"));
    const std::string cloudOn = remote("remoteControl::startScene", R"({"sceneIndex":5})");
    const std::string cloudDim40 =
        remote("remoteControl::setDimmer", R"({"sceneIndex":5,"value":26214})");

    struct Case {
        Kind kind;
        bool startIfStopped;
        std::optional<SceneState> play;  // none: the scene has no state
        TriggerCommand command;
        std::optional<ControlIdentifier> control;
        SceneActionOptions options;
        std::vector<std::string> expected;
    };
    // The options carry startIfStopped again, and the loop checks that it matches the case field.
    const auto dimmer40 = [](bool start) {
        return SceneActionOptions{.startIfStopped = start, .dimmer = 40};
    };
    const TriggerCommand dim = TriggerCommand::sceneDimmerSet;
    const ControlIdentifier slider = ControlIdentifier::dimmerSlider;
    // Reading the cases: stopped and stopping scenes get the start first, while running, paused
    // and stateless ones do not, and neither does a case with startIfStopped off. Without a
    // control, both messages go under "-". Talvo 7 puts the dimmer as 400 (90 01) at bytes 2 and
    // 3, and speed 33 as 330 (4A 01). The cloud colour 0xFF336699 sends each byte × 257: 0x33
    // becomes 13107, 0x66 becomes 26214, 0x99 becomes 39321. Extra colour 50 becomes 32768 after
    // rounding 32767.5 upward. Pommerix and no device give nothing.
    const std::vector<Case> cases{
        // The start goes first, under a key of its own.
        {Kind::talvo10, true, SceneState::stopped, dim, slider, dimmer40(true), {t10On, t10Dim40}},
        {Kind::talvo10, true, SceneState::stopping, dim, slider, dimmer40(true), {t10On, t10Dim40}},
        {Kind::talvo10, true, SceneState::running, dim, slider, dimmer40(true), {t10Dim40}},
        {Kind::talvo10, true, SceneState::paused, dim, slider, dimmer40(true), {t10Dim40}},
        {Kind::talvo10, false, SceneState::stopped, dim, slider, dimmer40(false), {t10Dim40}},
        {Kind::talvo10, true, std::nullopt, dim, slider, dimmer40(true), {t10Dim40}},
        {Kind::talvo10,
         true,
         SceneState::stopped,
         dim,
         std::nullopt,
         dimmer40(true),
         {tx("-", t10 + hex("01 00 00 00 00 00 00 00 00 00 00")),
          tx("-", t10 + hex("05 66 00 00 00 00 00 00 00 00 00"))}},
        // A family without a message for the command still gets the start.
        {Kind::talvo10,
         true,
         SceneState::stopped,
         TriggerCommand::sceneSpeedSet,
         ControlIdentifier::speedSlider,
         {.startIfStopped = true, .speed = 30},
         {tx("speedSlider:start", t10 + hex("01 00 00 00 00 00 00 00 00 00 00"))}},
        {Kind::talvo7,
         true,
         SceneState::stopped,
         dim,
         slider,
         dimmer40(true),
         {tx("dimmerSlider:start", t7 + hex("01 00 00 00 00 00")),
          tx("dimmerSlider", t7 + hex("05 00 90 01 00 00"))}},
        {Kind::talvo7,
         false,
         SceneState::running,
         TriggerCommand::sceneSpeedSet,
         ControlIdentifier::speedSlider,
         {.speed = 33},
         {tx("speedSlider", t7 + hex("06 00 4A 01 00 00"))}},
        // Dimmer 40 of the Brond 3's range of 200 is 400 of 2000.
        {Kind::brond3,
         true,
         SceneState::stopped,
         dim,
         slider,
         dimmer40(true),
         {tx("dimmerSlider:start", b3 + hex("01 00 00 00 00 00 00 00 00 00 00")),
          tx("dimmerSlider", b3 + hex("05 90 01 00 00 00 00 00 00 00 00"))}},
        {Kind::brond3,
         false,
         SceneState::running,
         TriggerCommand::sceneOff,
         ControlIdentifier::button,
         {},
         {tx("button", b3 + hex("00 00 00 00 00 00 00 00 00 00 00"))}},
        {Kind::cloud,
         true,
         SceneState::stopped,
         dim,
         slider,
         dimmer40(true),
         {cloudOn, cloudDim40}},
        {Kind::cloud, true, SceneState::running, dim, slider, dimmer40(true), {cloudDim40}},
        {Kind::cloud,
         false,
         SceneState::running,
         TriggerCommand::sceneColorSet,
         ControlIdentifier::rgbWheel,
         {.colour = 0xFF336699},
         {remote("remoteControl::setColor",
                 R"({"sceneIndex":5,"red":13107,"green":26214,"blue":39321})")}},
        {Kind::cloud,
         false,
         SceneState::running,
         TriggerCommand::sceneExtraColorSet,
         ControlIdentifier::extraColour1Slider,
         {.extraColour = ExtraColourValue{0, 50}},
         {remote("remoteControl::setExtraColor", R"({"sceneIndex":5,"index":0,"value":32768})")}},
        // Whatever the screen shows, the hue goes out as 0.
        {Kind::cloud,
         false,
         SceneState::running,
         TriggerCommand::sceneHueSet,
         ControlIdentifier::rgbWheel,
         {.colour = 0xFF00FF00},
         {remote("remoteControl::setHue", R"({"sceneIndex":5,"value":0})")}},
        {Kind::pommerix, true, SceneState::stopped, dim, slider, dimmer40(true), {}},
        {Kind::none, true, SceneState::stopped, dim, slider, dimmer40(true), {}},
    };
    link(agent);
    for (const Case& c : cases) {
        // Names the case in any failure message, since the table shares one test body.
        SCOPED_TRACE(std::string(kindName(c.kind)) + ", start " +
                     (c.startIfStopped ? "yes" : "no") + ", " +
                     (c.play ? c.play->text() : "no state") + ", " + c.command.text() + ", " +
                     (c.control ? c.control->text() : "no control"));
        ASSERT_EQ(c.options.startIfStopped, c.startIfStopped);
        // Drops the old device and reports the disconnect, so that the agent holds no stale device
        // before the next one connects.
        device.reset();
        report(Event::deviceDisconnected);
        connect(c.kind);
        // Connecting posts requests of its own, so they are cleared here and only the action's
        // messages are compared.
        posted.clear();
        agent.sendAction(scene(c.play), c.command, c.control, c.options);
        EXPECT_EQ(sent(), c.expected);
    }
}

// Both button calls send nothing without a device. Both Brond families post under the one key
// "brondButton".
TEST_F(SceneActions, BrondButtonsShareOneKey) {
    link(agent);
    posted.clear();
    agent.sendBrond1Button(Brond1SceneButton::sceneButton3, Brond1OtherButton::noButton, 1);
    agent.sendBrondButton(ButtonEvent::evTouched, 8, 0x0102);
    EXPECT_TRUE(sent().empty()) << "no device: nothing";

    connect(Kind::brond3);
    // Connecting asks for the show map and scene status, which are cleared here.
    posted.clear();  // what connecting asks for (show map, status)
    agent.sendBrondButton(ButtonEvent::evTouched, 8, 0x0102);
    agent.sendBrondButton(ButtonEvent::evReleased, 8, 0);
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          tx("brondButton", ascii("Brond_3A") + hex("65 00 08 02 02 01")),
                          tx("brondButton", ascii("Brond_3A") + hex("65 00 08 03 00 00"))}));
    posted.clear();

    // A different family connects here without a disconnect report between the two devices.
    device = makeDevice(DeviceIdentifier::brondU1);
    report(Event::deviceConnected, device.get());
    posted.clear();
    agent.sendBrond1Button(Brond1SceneButton::sceneButton3, Brond1OtherButton::noButton, 1);
    agent.sendBrond1Button(Brond1SceneButton::noSceneButton, Brond1OtherButton::noButton, 255);
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          tx("brondButton", ascii("Brond_U1") + hex("65 00 04 00 01")),
                          tx("brondButton", ascii("Brond_U1") + hex("65 00 00 00 FF"))}));
}

// Only extra colour indices 0 to 2 have a slider; anything outside that range gives none.
TEST(SceneControl, ExtraColourSlidersStopAtTheThird) {
    EXPECT_EQ(extraColourSlider(-1), std::nullopt);
    EXPECT_EQ(extraColourSlider(0), SceneControl::extraColour1Slider);
    EXPECT_EQ(extraColourSlider(1), SceneControl::extraColour2Slider);
    EXPECT_EQ(extraColourSlider(2), SceneControl::extraColour3Slider);
    EXPECT_EQ(extraColourSlider(3), std::nullopt);
}

// Runs sendSceneControl for each case and checks three things: the result, the lines sent, and
// whether the lock popup was raised.
TEST_F(SceneActions, LockStartAndUnitsByControl) {
    struct Case {
        const char* what;
        Kind on;
        ZoneScene scene;
        SceneControl control;
        SceneControlValue value;
        SceneSendResult result;
        std::vector<std::string> expected;
    };
    using S = SceneState;
    using C = SceneControl;
    const SceneSendResult passed = SceneSendResult::sent;
    const SceneSendResult locked = SceneSendResult::locked;
    const auto b3 = [](const std::string& key, const char* body) { return tx(key, brond3(body)); };
    // The start body that a stopped scene gets before its value.
    const char* const on = "01 00 00 00 00 00 00 00 00 00 00";
    // 100 of the range of 200 is 1000 of 2000.
    const std::string dim100 = b3("dimmerSlider", "05 E8 03 00 00 00 00 00 00 00 00");
    const auto cloud = [](const char* event, const char* data) {
        return remote(std::string("remoteControl::") + event, data);
    };
    const Argb blue = 0xFF336699;
    // Priority 101 or more locks the scene and sends nothing, and priority 100 or no state passes.
    // The tile controls send even at priority 150, and tileStop and zoneReset never get a start
    // first. Colours go out blue, green, red. Position 0.3125 × 200 = 62.5 rounds up to 63, so 630
    // = 0x0276 is written as "76 02". Speed 1.0 is 600, so 6000 = 0x1770 sits at bytes 3 and 4.
    // Extra 2 at 0.125 gives 13, and 65535 × 0.13 = 8519.55 becomes 8520.
    const std::vector<Case> cases{
        // The lock: above 100 nothing goes out, whatever the control.
        {"locked dimmer", Kind::brond3, scene(S::running, 101), C::dimmerSlider, 0.5, locked, {}},
        {"locked stopped", Kind::brond3, scene(S::stopped, 200), C::rgbWheel, blue, locked, {}},
        {"locked reset", Kind::brond3, scene(S::paused, 101), C::resetButton, {}, locked, {}},
        {"locked cloud", Kind::cloud, scene(S::running, 101), C::speedSlider, 1.0, locked, {}},
        {"priority 100",
         Kind::brond3,
         scene(S::running, 100),
         C::dimmerSlider,
         0.5,
         passed,
         {dim100}},
        {"no state", Kind::brond3, scene(std::nullopt), C::dimmerSlider, 0.5, passed, {dim100}},
        // The zone card's controls answer to the zone's lock, kept by the card.
        {"tile, locked",
         Kind::brond3,
         scene(S::stopped, 150),
         C::tileStart,
         {},
         passed,
         {b3("button", on)}},

        // A stopped or stopping scene starts first, under a key of its own...
        {"stopped dimmer",
         Kind::brond3,
         scene(S::stopped),
         C::dimmerSlider,
         0.5,
         passed,
         {b3("dimmerSlider:start", on), dim100}},
        {"stopping wheel",
         Kind::brond3,
         scene(S::stopping),
         C::rgbWheel,
         blue,
         passed,
         {b3("rgbWheel:start", on), b3("rgbWheel", "07 00 00 00 00 00 00 99 66 33 00")}},
        {"stopped pause",
         Kind::brond3,
         scene(S::stopped),
         C::pauseButton,
         {},
         passed,
         {b3("button:start", on), b3("button", "03 00 00 00 00 00 00 00 00 00 00")}},
        {"stopped cloud",
         Kind::cloud,
         scene(S::stopped),
         C::dimmerSlider,
         1.0,
         passed,
         {cloud("startScene", R"({"sceneIndex":5})"),
          cloud("setDimmer", R"({"sceneIndex":5,"value":65535})")}},
        // ...but never from the zone card.
        {"tile stop",
         Kind::brond3,
         scene(S::stopped),
         C::tileStop,
         {},
         passed,
         {b3("button", "00 00 00 00 00 00 00 00 00 00 00")}},
        {"zone reset",
         Kind::brond3,
         scene(S::stopping),
         C::zoneReset,
         {},
         passed,
         {b3("button", "04 00 00 00 00 00 00 00 00 00 00")}},

        // A playing scene gets the value only.
        {"running resume",
         Kind::brond3,
         scene(S::running),
         C::resumeButton,
         {},
         passed,
         {b3("button", "02 00 00 00 00 00 00 00 00 00 00")}},
        {"paused reset",
         Kind::brond3,
         scene(S::paused),
         C::resetButton,
         {},
         passed,
         {b3("button", "04 00 00 00 00 00 00 00 00 00 00")}},
        {"temperature",
         Kind::brond3,
         scene(S::running),
         C::temperatureWheel,
         Argb{0xFFFFEFC1},
         passed,
         {b3("temperatureWheel", "07 00 00 00 00 00 00 C1 EF FF 00")}},
        {"favourite",
         Kind::brond3,
         scene(S::paused),
         C::favouriteColour,
         Argb{0xFF00FF00},
         passed,
         {b3("favouriteColour", "07 00 00 00 00 00 00 00 FF 00 00")}},
        {"saturation",
         Kind::brond3,
         scene(S::running),
         C::saturationSlider,
         Argb{0xFF40FF40},
         passed,
         {b3("saturationSlider", "07 00 00 00 00 00 00 40 FF 40 00")}},

        // Positions become shares of the device's range, halves upward.
        {"dimmer bottom",
         Kind::brond3,
         scene(S::running),
         C::dimmerSlider,
         0.0,
         passed,
         {b3("dimmerSlider", "05 00 00 00 00 00 00 00 00 00 00")}},
        {"dimmer top, 200",
         Kind::brond3,
         scene(S::running),
         C::dimmerSlider,
         1.0,
         passed,
         {b3("dimmerSlider", "05 D0 07 00 00 00 00 00 00 00 00")}},
        {"dimmer 62.5 is 63",
         Kind::brond3,
         scene(S::running),
         C::dimmerSlider,
         0.3125,
         passed,
         {b3("dimmerSlider", "05 76 02 00 00 00 00 00 00 00 00")}},
        {"speed bottom",
         Kind::brond3,
         scene(S::running),
         C::speedSlider,
         0.0,
         passed,
         {b3("speedSlider", "06 00 00 00 00 00 00 00 00 00 00")}},
        {"speed top, 600",
         Kind::brond3,
         scene(S::running),
         C::speedSlider,
         1.0,
         passed,
         {b3("speedSlider", "06 00 00 70 17 00 00 00 00 00 00")}},
        {"cloud dimmer bottom",
         Kind::cloud,
         scene(S::running),
         C::dimmerSlider,
         0.0,
         passed,
         {cloud("setDimmer", R"({"sceneIndex":5,"value":0})")}},
        {"cloud speed top",
         Kind::cloud,
         scene(S::running),
         C::speedSlider,
         1.0,
         passed,
         {cloud("setSpeed", R"({"sceneIndex":5,"value":6000})")}},
        {"extra 1 top",
         Kind::cloud,
         scene(S::running),
         C::extraColour1Slider,
         1.0,
         passed,
         {cloud("setExtraColor", R"({"sceneIndex":5,"index":0,"value":65535})")}},
        {"extra 2 at 12.5 is 13",
         Kind::cloud,
         scene(S::running),
         C::extraColour2Slider,
         0.125,
         passed,
         {cloud("setExtraColor", R"({"sceneIndex":5,"index":1,"value":8520})")}},
        {"extra 3 bottom",
         Kind::cloud,
         scene(S::running),
         C::extraColour3Slider,
         0.0,
         passed,
         {cloud("setExtraColor", R"({"sceneIndex":5,"index":2,"value":0})")}},
    };
    link(agent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.reset();
        report(Event::deviceDisconnected);
        connect(c.on);
        posted.clear();
        // The popup count is taken before the call, so exactly one new popup can be required when
        // the scene is locked, and none otherwise.
        const std::int64_t popupsBefore = notifiers.popupMessage.count().value();

        EXPECT_EQ(sendSceneControl(agent, notifiers, c.scene, c.control, c.value), c.result);
        EXPECT_EQ(sent(), c.expected);
        if (c.result == locked) {
            ASSERT_EQ(notifiers.popupMessage.count().value(), popupsBefore + 1);
            ASSERT_TRUE(notifiers.popupMessage.value().has_value());
            EXPECT_EQ(notifiers.popupMessage.value()->title, "Locked scene");
            EXPECT_EQ(notifiers.popupMessage.value()->text,
                      "This scene is locked due to being triggered with a high priority.");
        } else {
            EXPECT_EQ(notifiers.popupMessage.count().value(), popupsBefore);
        }
    }
}

}  // namespace
}  // namespace qr
