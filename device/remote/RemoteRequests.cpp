/*
 * Builds the wire messages of remote requests and turns one scene action into requests. Each
 * toMessage pairs the event's wire text with a JSON object made from the request's fields, while
 * SimpleRequest sends no argument at all. buildRemoteRequests picks the event from the
 * TriggerCommand and scales screen percents and 8-bit channels into the agent's ranges before
 * building the request.
 */
#include "device/remote/RemoteRequests.hpp"

#include <string>
#include <utility>

namespace qr {
namespace {

// The agent takes 16-bit levels and speeds of 0 to 6000 where the screens hold
// percents and 8-bit colour channels; the conversions use the rounding of every
// other family, so that 50 % (exactly 32767.5) is sent as 32768.
int levelFromPercent(int percent) {
    // 100 % gives 65535 and 1 % gives 655.35, which is sent as 655.
    return static_cast<int>(scaleRounded(percent, 65535.0, 100.0));
}

int speedFromPercent(int percent) {
    // 25 % gives 1500, and 33 % gives 1980.
    return static_cast<int>(scaleRounded(percent, 6000.0, 100.0));
}

int levelFromColourChannel(Argb colour, int shift) {
    // The shift selects one byte, and the mask drops everything else, alpha included. Because
    // 65535 / 255 is exactly 257, a channel c maps to c × 257 with nothing to round: 0x80 (128)
    // becomes 32896.
    return static_cast<int>(scaleRounded((colour >> shift) & 0xFFU, 65535.0, 255.0));
}

WebSocketIOMessage withData(ControlEvent event, Json data) {
    return WebSocketIOMessage{std::string(event.wireText()), std::move(data)};
}

}  // namespace

WebSocketIOMessage SimpleRequest::toMessage() const {
    // A null argument, unlike an empty object, means the message carries no data.
    return WebSocketIOMessage{std::string(event().wireText()), std::nullopt};
}

WebSocketIOMessage ReadZoneMapRequest::toMessage() const {
    return withData(event(), Json{{"hardRefresh", hardRefresh_}});
}

WebSocketIOMessage SceneRequest::toMessage() const {
    return withData(event(), Json{{"sceneIndex", sceneIndex_}});
}

WebSocketIOMessage SceneValueRequest::toMessage() const {
    return withData(event(), Json{{"sceneIndex", sceneIndex_}, {"value", value_}});
}

WebSocketIOMessage SetColorRequest::toMessage() const {
    return withData(
        event(),
        Json{{"sceneIndex", sceneIndex_}, {"red", red_}, {"green", green_}, {"blue", blue_}});
}

WebSocketIOMessage SetExtraColorRequest::toMessage() const {
    return withData(event(),
                    Json{{"sceneIndex", sceneIndex_}, {"index", index_}, {"value", value_}});
}

WebSocketIOMessage SetBlackoutRequest::toMessage() const {
    return withData(event(), Json{{"state", state_}});
}

std::vector<RemoteRequestPtr> buildRemoteRequests(const Device& /*device*/, const ZoneScene& scene,
                                                  TriggerCommand command,
                                                  const SceneActionValues& values) {
    const int sceneIndex = scene.sceneIndex;
    auto one = [](RemoteRequestPtr request) {
        return std::vector<RemoteRequestPtr>{std::move(request)};
    };
    // Both lambdas capture sceneIndex by reference; they are only called inside this function, so
    // that reference always refers to a live value.
    auto sceneCommand = [&](ControlEvent event) {
        return one(std::make_shared<const SceneRequest>(sceneIndex, event));
    };
    auto sceneValue = [&](int value, ControlEvent event) {
        return one(std::make_shared<const SceneValueRequest>(sceneIndex, value, event));
    };

    // The agent also knows blackout and saturation commands; the trigger
    // numbers for them (8, 9, 10) are never raised by this program's screens
    // and have no TriggerCommand value.
    switch (command) {
        case TriggerCommand::sceneOff:
            return sceneCommand(ControlEvent::remoteControlStopScene);
        case TriggerCommand::sceneOn:
            return sceneCommand(ControlEvent::remoteControlStartScene);
        case TriggerCommand::scenePauseOff:
            return sceneCommand(ControlEvent::remoteControlResumeScene);
        case TriggerCommand::scenePauseOn:
            return sceneCommand(ControlEvent::remoteControlPauseScene);
        case TriggerCommand::sceneReset:
            return sceneCommand(ControlEvent::remoteControlResetScene);
        case TriggerCommand::sceneDimmerSet:
            return sceneValue(levelFromPercent(values.dimmer),
                              ControlEvent::remoteControlSetDimmer);
        case TriggerCommand::sceneSpeedSet:
            return sceneValue(speedFromPercent(values.speed), ControlEvent::remoteControlSetSpeed);
        case TriggerCommand::sceneColorSet:
            return one(std::make_shared<const SetColorRequest>(
                sceneIndex, levelFromColourChannel(values.colour, 16),
                levelFromColourChannel(values.colour, 8),
                levelFromColourChannel(values.colour, 0)));
        case TriggerCommand::sceneHueSet:
            // Unlike dimmer and speed, the hue goes out unscaled.
            return sceneValue(values.hue.value_or(0), ControlEvent::remoteControlSetHue);
        case TriggerCommand::sceneExtraColorSet:
            if (!values.extraColour || !values.extraColour->value) {
                return {};
            }
            // The extra colour's index passes through as given, while its level is scaled like the
            // dimmer, so 100 becomes 65535.
            return one(std::make_shared<const SetExtraColorRequest>(
                sceneIndex, values.extraColour->index,
                levelFromPercent(*values.extraColour->value)));
    }
    // This is reached only by a command value that none of the cases name, and it yields an empty
    // list.
    return {};
}

}  // namespace qr
