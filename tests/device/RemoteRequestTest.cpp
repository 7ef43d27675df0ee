/*
 * Tests the remote-control event table and the request objects built from it. ControlEvent is
 * checked for its count, ordinals, names, wire texts and exact-text lookup. Each request class is
 * turned into a WebSocketIOMessage, and its event text and serialized argument are compared as
 * strings. buildRemoteRequests is then driven with each scene trigger command, to check that it
 * yields one typed request whose percent levels are scaled as the cases show, or no request when
 * an extra colour has no level.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/model/DeviceClasses.hpp"
#include "device/remote/ControlEvent.hpp"
#include "device/remote/RemoteRequests.hpp"

namespace qr {
namespace {

// ---- ControlEvent -----------------------------------------------------------

TEST(ControlEvent, SeventyThreeValuesWithTheirWireTexts) {
    // count() must equal 73, and the rows below sample ordinals across the whole range, from 0 up
    // to the last one, 72.
    ASSERT_EQ(ControlEvent::count(), 73U);

    // One sampled value: its position, its enumerator name, and the text it carries on the wire,
    // which is spelled differently from the name.
    struct Row {
        int ordinal;
        ControlEvent event;
        const char* name;
        const char* wire;
    };
    const std::vector<Row> rows{
        {0, ControlEvent::pldGetInfos, "pldGetInfos", "pld::getInfos"},
        {3, ControlEvent::wrbGetInfos, "wrbGetInfos", "wrb::getWrbInfos"},
        {10, ControlEvent::controllerClose, "controllerClose", "controller::close"},
        {17, ControlEvent::controllerUpdateGfs, "controllerUpdateGfs",
         "controller::updateDormaTGFS"},
        {22, ControlEvent::remoteControlOnConnectionClosed, "remoteControlOnConnectionClosed",
         "remoteControl::on::connexionClosed"},
        {23, ControlEvent::remoteControlOnScenesStatus, "remoteControlOnScenesStatus",
         "remoteControl::on::scenesStatues"},
        {30, ControlEvent::remoteControlStart, "remoteControlStart", "remoteControl::start"},
        {51, ControlEvent::remoteControlSetUserVariables, "remoteControlSetUserVariables",
         "remoteControl::setUserVariables"},
        {60, ControlEvent::controllerSettingsGetRelay, "controllerSettingsGetRelay",
         "cSettings::getCloudRelaySettings"},
        {61, ControlEvent::controllerFirmwareOnUpdate, "controllerFirmwareOnUpdate",
         "controllerFirmware::on::firmwareProgress"},
        {72, ControlEvent::showOnReading, "showOnReading", "show::on::reading"},
    };
    // Each row is checked both ways: from the value to its wire text, and from the wire text back
    // to the same value through fromText.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.event.ordinal(), row.ordinal);
        EXPECT_EQ(row.event.name(), row.name);
        EXPECT_EQ(row.event.wireText(), row.wire);
        EXPECT_EQ(ControlEvent::fromText(row.wire), row.event);
    }
    // text() writes the class name, a dot and the enumerator name, which differs from wireText().
    EXPECT_EQ(ControlEvent(ControlEvent::remoteControlStart).text(),
              "ControlEvent.remoteControlStart");
}

// A repeated wire text would collapse in the set and leave it smaller than count(), so equal sizes
// prove that every text is distinct as well as non-empty.
TEST(ControlEvent, EveryValueHasItsOwnText) {
    std::set<std::string_view> texts;
    for (const ControlEvent& event : ControlEvent::values()) {
        EXPECT_FALSE(event.wireText().empty()) << event.name();
        texts.insert(event.wireText());
    }
    EXPECT_EQ(texts.size(), ControlEvent::count());
}

// fromText does not trim, fold case, accept a prefix, or accept the enumerator name; each of these
// near misses gives an empty optional.
TEST(ControlEvent, LookupIsAnExactMatch) {
    for (const char* miss :
         {"", "remoteControl::Start", "remoteControl::start ", " remoteControl::start",
          "remoteControl::", "remoteControl::on::status\n", "REMOTECONTROL::START",
          "remoteControlStart"}) {
        EXPECT_FALSE(ControlEvent::fromText(miss).has_value()) << '"' << miss << '"';
    }
}

// ---- Request messages -------------------------------------------------------

// The event name and the argument as serialized text (key order included),
// or "none" without argument.
std::pair<std::string, std::string> wire(const RemoteRequest& request) {
    // toMessage builds the outgoing message, and dump() gives compact text, so the comparisons
    // below also fix the order in which keys are written.
    const WebSocketIOMessage message = request.toMessage();
    return {message.event, message.data ? message.data->dump() : std::string("none")};
}

TEST(RemoteRequest, MessagesWriteTheirKeysInOrder) {
    struct Case {
        RemoteRequestPtr request;
        ControlEvent event;
        const char* name;
        const char* data;
    };
    // A SimpleRequest carries only its event. Each scene request writes sceneIndex first and then
    // its own keys; setColor, for example, writes red, green and blue in that order.
    const std::vector<Case> cases{
        {std::make_shared<const SimpleRequest>(ControlEvent::remoteControlStart),
         ControlEvent::remoteControlStart, "remoteControl::start", "none"},
        {std::make_shared<const SimpleRequest>(ControlEvent::controllerClose),
         ControlEvent::controllerClose, "controller::close", "none"},
        {std::make_shared<const ReadZoneMapRequest>(false), ControlEvent::remoteControlReadZoneMap,
         "remoteControl::readZoneMap", R"({"hardRefresh":false})"},
        {std::make_shared<const SceneRequest>(3, ControlEvent::remoteControlPauseScene),
         ControlEvent::remoteControlPauseScene, "remoteControl::pauseScene", R"({"sceneIndex":3})"},
        {std::make_shared<const SceneValueRequest>(12, 32768, ControlEvent::remoteControlSetDimmer),
         ControlEvent::remoteControlSetDimmer, "remoteControl::setDimmer",
         R"({"sceneIndex":12,"value":32768})"},
        {std::make_shared<const SetColorRequest>(1, 65535, 13107, 0),
         ControlEvent::remoteControlSetColor, "remoteControl::setColor",
         R"({"sceneIndex":1,"red":65535,"green":13107,"blue":0})"},
        {std::make_shared<const SetExtraColorRequest>(4, 2, 26214),
         ControlEvent::remoteControlSetExtraColor, "remoteControl::setExtraColor",
         R"({"sceneIndex":4,"index":2,"value":26214})"},
        {std::make_shared<const SetBlackoutRequest>(true), ControlEvent::remoteControlSetBlackout,
         "remoteControl::setBlackout", R"({"state":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // event() gives the ControlEvent, while the message carries its wire text;
        // remoteControlSetDimmer, for instance, appears as remoteControl::setDimmer.
        EXPECT_EQ(c.request->event(), c.event);
        EXPECT_EQ(wire(*c.request), (std::pair<std::string, std::string>{c.name, c.data}));
    }
}

// ---- buildRemoteRequests ----------------------------------------------------

const CloudTalvo11Device kDevice(DeviceType::talvo11A, "Stage", 1234, 7, Ipv4Address(10, 0, 0, 9),
                                 "cloud-id-1");
// Scene index 5 appears as sceneIndex in every request built below, and 1 is the scene's zone
// index.
const ZoneScene kScene{"Intro", 5, 1, std::nullopt};

// The action values with one of them set; the others keep their defaults.
SceneActionValues dimmer(int percent) {
    return SceneActionValues{}.withDimmer(percent);
}
SceneActionValues speed(int percent) {
    return SceneActionValues{}.withSpeed(percent);
}
SceneActionValues colour(Argb argb) {
    return SceneActionValues{}.withColour(argb);
}
SceneActionValues hue(int value) {
    return SceneActionValues{}.withHue(value);
}
// An extra colour with an empty percent is kept as an empty optional, and buildRemoteRequests then
// sends nothing for it.
SceneActionValues extra(int index, std::optional<int> percent) {
    return SceneActionValues{}.withExtraColour(ExtraColourValue{index, percent});
}
// Sets every level at once, so a command that ignores levels can be shown to ignore all of them.
SceneActionValues everyLevel() {
    return extra(1, 60).withDimmer(50).withSpeed(17).withColour(0xFFFFFFFF).withHue(3);
}

TEST(BuildRemoteRequests, OneRequestPerCommandWithScaledValues) {
    struct Case {
        const char* label;
        TriggerCommand command;
        SceneActionValues values;
        const char* name;
        const char* data;
    };
    // For dimmer and extra colour, a percent p becomes p x 65535 / 100, rounded half away from
    // zero; 1 gives 655.35, so 655. Speed becomes p x 60, so 17 gives 1020 and 100 gives 6000. Hue
    // passes through unchanged.
    const std::vector<Case> cases{
        {"off", TriggerCommand::sceneOff, {}, "remoteControl::stopScene", R"({"sceneIndex":5})"},
        {"on", TriggerCommand::sceneOn, {}, "remoteControl::startScene", R"({"sceneIndex":5})"},
        {"resume",
         TriggerCommand::scenePauseOff,
         {},
         "remoteControl::resumeScene",
         R"({"sceneIndex":5})"},
        {"pause",
         TriggerCommand::scenePauseOn,
         {},
         "remoteControl::pauseScene",
         R"({"sceneIndex":5})"},
        {"reset",
         TriggerCommand::sceneReset,
         {},
         "remoteControl::resetScene",
         R"({"sceneIndex":5})"},
        {"on ignores levels", TriggerCommand::sceneOn, everyLevel(), "remoteControl::startScene",
         R"({"sceneIndex":5})"},
        // 32767.5 lies halfway and goes away from zero.
        {"dimmer 50", TriggerCommand::sceneDimmerSet, dimmer(50), "remoteControl::setDimmer",
         R"({"sceneIndex":5,"value":32768})"},
        // 19660.5: away from zero, not to the even neighbour.
        {"dimmer 30", TriggerCommand::sceneDimmerSet, dimmer(30), "remoteControl::setDimmer",
         R"({"sceneIndex":5,"value":19661})"},
        {"dimmer 1", TriggerCommand::sceneDimmerSet, dimmer(1), "remoteControl::setDimmer",
         R"({"sceneIndex":5,"value":655})"},
        {"dimmer 100", TriggerCommand::sceneDimmerSet, dimmer(100), "remoteControl::setDimmer",
         R"({"sceneIndex":5,"value":65535})"},
        {"dimmer 0", TriggerCommand::sceneDimmerSet, dimmer(0), "remoteControl::setDimmer",
         R"({"sceneIndex":5,"value":0})"},
        {"speed 17", TriggerCommand::sceneSpeedSet, speed(17), "remoteControl::setSpeed",
         R"({"sceneIndex":5,"value":1020})"},
        {"speed 100", TriggerCommand::sceneSpeedSet, speed(100), "remoteControl::setSpeed",
         R"({"sceneIndex":5,"value":6000})"},
        // Alpha is not sent; each 8-bit channel c becomes c x 257.
        {"colour", TriggerCommand::sceneColorSet, colour(0x12FF3300), "remoteControl::setColor",
         R"({"sceneIndex":5,"red":65535,"green":13107,"blue":0})"},
        {"colour blue", TriggerCommand::sceneColorSet, colour(0xFF000180),
         "remoteControl::setColor", R"({"sceneIndex":5,"red":0,"green":257,"blue":32896})"},
        {"hue", TriggerCommand::sceneHueSet, hue(0), "remoteControl::setHue",
         R"({"sceneIndex":5,"value":0})"},
        {"hue as given", TriggerCommand::sceneHueSet, hue(300), "remoteControl::setHue",
         R"({"sceneIndex":5,"value":300})"},
        {"extra colour 40", TriggerCommand::sceneExtraColorSet, extra(2, 40),
         "remoteControl::setExtraColor", R"({"sceneIndex":5,"index":2,"value":26214})"},
        {"extra colour 50", TriggerCommand::sceneExtraColorSet, extra(0, 50),
         "remoteControl::setExtraColor", R"({"sceneIndex":5,"index":0,"value":32768})"},
    };
    // In every case here the command yields exactly one request. The size assertion stops the case
    // before an empty result would be indexed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<RemoteRequestPtr> requests =
            buildRemoteRequests(kDevice, kScene, c.command, c.values);
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(wire(*requests[0]), (std::pair<std::string, std::string>{c.name, c.data}));
    }
}

// With no values at all, or with an extra colour whose percent is empty, no request is built,
// rather than one with a zero level.
TEST(BuildRemoteRequests, ExtraColourWithoutLevelSendsNothing) {
    // Called without values, sceneExtraColorSet finds no extra colour level and builds nothing.
    EXPECT_TRUE(buildRemoteRequests(kDevice, kScene, TriggerCommand::sceneExtraColorSet).empty());
    EXPECT_TRUE(buildRemoteRequests(kDevice, kScene, TriggerCommand::sceneExtraColorSet,
                                    extra(1, std::nullopt))
                    .empty());
}

// The built requests are concrete classes, so callers can recover them with dynamic_cast and read
// them field by field.
TEST(BuildRemoteRequests, RequestsAreTheTypedClasses) {
    const auto level =
        buildRemoteRequests(kDevice, kScene, TriggerCommand::sceneDimmerSet, dimmer(50));
    ASSERT_EQ(level.size(), 1U);
    // Dimmer 50 becomes value 32768, through the same half-away-from-zero rounding used above.
    const auto* value = dynamic_cast<const SceneValueRequest*>(level[0].get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->sceneIndex(), 5);
    EXPECT_EQ(value->value(), 32768);
    EXPECT_EQ(value->event(), ControlEvent::remoteControlSetDimmer);

    const auto stop = buildRemoteRequests(kDevice, kScene, TriggerCommand::sceneOff);
    ASSERT_EQ(stop.size(), 1U);
    // sceneOff yields a SceneRequest, which carries only the scene index.
    EXPECT_NE(dynamic_cast<const SceneRequest*>(stop[0].get()), nullptr);

    const auto channels =
        buildRemoteRequests(kDevice, kScene, TriggerCommand::sceneColorSet, colour(0xFF336699));
    ASSERT_EQ(channels.size(), 1U);
    const auto* rgb = dynamic_cast<const SetColorRequest*>(channels[0].get());
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->red(), 13107);
    EXPECT_EQ(rgb->green(), 26214);
    EXPECT_EQ(rgb->blue(), 39321);
}

}  // namespace
}  // namespace qr
