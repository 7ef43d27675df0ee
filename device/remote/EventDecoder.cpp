/*
 * Turns socket messages from the remote agent, each an event name plus an optional JSON argument,
 * into typed RemoteEventPtr events. EventDecoder::decode maps the name to a ControlEvent, and
 * decodeArgument picks a reader for that event. Each reader checks the argument's shape with the
 * small key readers below and throws EventFormatException at the first mismatch. decode catches
 * any exception, logs the event name and returns null, so a malformed event is dropped rather than
 * passed on. readRemoteZones runs the zone reader on its own and turns a failure into an empty
 * optional.
 */
#include "device/remote/EventDecoder.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "device/remote/ControlEvent.hpp"

namespace qr {
namespace {

// Log tag for decode's failure messages.
constexpr const char* tag = "EventDecoder";

// The reading rules of the agent's JSON: an absent key reads as null; a
// required value must be present and of its type, an optional one may also be
// null; numbers become integers by cutting off the fraction. Keys that are
// only validated are type-checked and then dropped. Failure messages name keys
// and types, never the received values.

enum class Presence { required, optional };

// Every check in this file fails through here, so the checks raise only one exception type.
[[noreturn]] void fail(std::string message) {
    throw EventFormatException(std::move(message));
}

// A lasting null value: field and decode hand out references, so an absent key or argument needs
// an object that outlives the call.
const Json& nullJson() {
    static const Json null;
    return null;
}

// Wraps a key in double quotes for failure messages, so the key sceneIndex appears as
// "sceneIndex".
std::string quoted(std::string_view key) {
    std::string out = "\"";
    out.append(key);
    out.push_back('"');
    return out;
}

// Does not fail on an absent key; presence is judged later by checked, which sees the same null as
// it would for an explicit null.
const Json& field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

const Json& requireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) {
        fail(std::string(what) + " must be an object");
    }
    return value;
}

const Json& requireArray(const Json& value, std::string_view what) {
    if (!value.is_array()) {
        fail(std::string(what) + " must be an array");
    }
    return value;
}

// Bounds-checked, so a short reply fails with a message naming the index: a one-element reply
// asked for element 1 fails with "element 1 is missing" instead of being read past its end.
const Json& element(const Json& array, std::size_t index) {
    if (index >= array.size()) {
        fail("element " + std::to_string(index) + " is missing");
    }
    return array[index];
}

// The value cut toward zero, or none when that lies outside int. Our fields
// are ints; a larger value is not one the agent sends for them.
std::optional<int> toInt(const Json& number) {
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    // Unsigned is tested first: a value such as 3000000000 is above int's maximum and gives none.
    if (number.is_number_unsigned()) {
        const auto value = number.get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(highest) ? std::optional(static_cast<int>(value))
                                                            : std::nullopt;
    }
    // Signed integers inside int's range pass unchanged, so -5 stays -5.
    if (number.is_number_integer()) {
        const auto value = number.get<std::int64_t>();
        return value >= lowest && value <= highest ? std::optional(static_cast<int>(value))
                                                   : std::nullopt;
    }
    // Any other number is a floating value: 2.9 becomes 2 and -2.9 becomes -2, both cut toward
    // zero before the range check.
    const double value = std::trunc(number.get<double>());
    // Written so that a NaN fails too.
    if (!(value >= static_cast<double>(lowest) && value <= static_cast<double>(highest))) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Like toInt, but fails instead of returning none; `what` names the field in the message.
int keptInt(const Json& number, std::string_view what) {
    const std::optional<int> value = toInt(number);
    if (!value) {
        fail(std::string(what) + " is out of range");
    }
    return *value;
}

// The value of the key when it passes `isType`; null for an optional key
// that is null or absent.
template <typename IsType>
const Json& checked(const Json& object, const char* key, Presence presence, IsType isType,
                    std::string_view typeName) {
    // An absent key reads as null, so a missing required key fails the type test below with the
    // same message as a null one.
    const Json& value = field(object, key);
    if (value.is_null() && presence == Presence::optional) {
        return value;
    }
    // Null passes none of the type tests used in this file, so a required key can never be null.
    if (!isType(value)) {
        fail(quoted(key) + " must be " + std::string(typeName));
    }
    return value;
}

const Json& number(const Json& object, const char* key, Presence presence) {
    return checked(
        object, key, presence, [](const Json& v) { return v.is_number(); }, "a number");
}

// Rejects fractional numbers such as 1.5, which number() would accept and toInt would cut.
const Json& integer(const Json& object, const char* key, Presence presence) {
    return checked(
        object, key, presence, [](const Json& v) { return v.is_number_integer(); }, "an integer");
}

const Json& text(const Json& object, const char* key, Presence presence) {
    return checked(
        object, key, presence, [](const Json& v) { return v.is_string(); }, "a text");
}

const Json& boolean(const Json& object, const char* key, Presence presence) {
    return checked(
        object, key, presence, [](const Json& v) { return v.is_boolean(); }, "a bool");
}

const Json& array(const Json& object, const char* key, Presence presence) {
    return checked(
        object, key, presence, [](const Json& v) { return v.is_array(); }, "an array");
}

// Accepts any number and cuts it, so 4.7 reads as 4; a value beyond int fails as out of range.
int requiredInt(const Json& object, const char* key) {
    return keptInt(number(object, key, Presence::required), quoted(key));
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json& value = boolean(object, key, Presence::optional);
    return value.is_null() ? std::nullopt : std::optional(value.get<bool>());
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json& value = text(object, key, Presence::optional);
    return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

// The texts are only checked and never returned; a single non-text item fails the whole argument.
void validateTextArray(const Json& object, const char* key) {
    for (const Json& item : array(object, key, Presence::required)) {
        if (!item.is_string()) {
            fail(quoted(key) + " must hold only texts");
        }
    }
}

// Of the error's keys only name and message are kept; code, statusCode, text and trace are
// type-checked and dropped, so a wrongly typed one still fails the event.
RemoteError readError(const Json& value) {
    const Json& object = requireObject(value, "the error");
    text(object, "code", Presence::optional);
    number(object, "statusCode", Presence::optional);
    const std::optional<std::string> name = optionalText(object, "name");
    text(object, "text", Presence::optional);
    RemoteError error;
    // An absent or null name is passed on as an empty optional, and CloudErrorType::fromCode
    // decides what kind that gives.
    error.kind = CloudErrorType::fromCode(name);
    error.message = optionalText(object, "message");
    text(object, "trace", Presence::optional);
    return error;
}

// Element 0 of a reply array is the error, and null there means no error; element 0 must still
// exist.
std::optional<RemoteError> replyError(const Json& reply) {
    const Json& value = element(reply, 0);
    if (value.is_null()) {
        return std::nullopt;
    }
    return readError(value);
}

// The error of a command reply, once its result has shown the expected keys.
template <typename Reply>
RemoteEventPtr commandReply(const Json& argument, std::initializer_list<const char*> resultKeys) {
    // Replies are [error, result] arrays; the error is read first, so a malformed error object
    // fails before the result is looked at.
    const Json& reply = requireArray(argument, "the reply");
    std::optional<RemoteError> error = replyError(reply);
    // The result must be an object even when an error is present, so a reply whose result is null
    // fails here.
    const Json& result = requireObject(element(reply, 1), "the result");
    // Each listed key must be an integer; the values are only checked, and the reply event keeps
    // just the error.
    for (const char* key : resultKeys) {
        integer(result, key, Presence::required);
    }
    return std::make_shared<const Reply>(std::move(error));
}

// Unlike command replies, a null result or a null error is replaced by an empty object, so a start
// reply always yields a RemoteError, and its status fields are empty when their keys are absent.
RemoteEventPtr startReply(const Json& argument) {
    const Json& reply = requireArray(argument, "the reply");
    // Lives until this function returns, which covers every use of `result` and the error read
    // from it.
    const Json empty = Json::object();
    const Json& resultValue = element(reply, 1);
    const Json& result = requireObject(resultValue.is_null() ? empty : resultValue, "the result");
    RemoteStartStatus status;
    status.isStarted = optionalBool(result, "isStarted");
    // Only type-checked; the two booleans are what the status keeps.
    number(result, "authentificationStatus", Presence::optional);
    status.isAuthentificated = optionalBool(result, "isAuthentificated");
    const Json& errorValue = element(reply, 0);
    RemoteError error = readError(errorValue.is_null() ? empty : errorValue);
    return std::make_shared<const RemoteStartReply>(std::move(error), status);
}

// Accepts only a whole decimal int: "12" gives 12, while "", " 12", "+12", "12a" and values beyond
// int fail; from_chars allows a leading minus.
int sceneIndexFromKey(const std::string& key) {
    int value = 0;
    const char* end = key.data() + key.size();
    const auto [last, result] = std::from_chars(key.data(), end, value);
    if (key.empty() || result != std::errc() || last != end) {
        fail("a scene key is not a decimal integer");
    }
    return value;
}

RemoteSceneValues readSceneValues(const Json& value) {
    const Json& object = requireObject(value, "a scene status");
    RemoteSceneValues values;
    // An unusable state does not fail the entry: 2.0 reads as 2, and a state outside int or
    // unknown to SceneState falls back to stopped.
    const std::optional<int> state = toInt(number(object, "sceneState", Presence::required));
    values.sceneState = SceneState::stopped;
    if (state) {
        values.sceneState = SceneState::fromValue(*state).value_or(SceneState::stopped);
    }
    values.dimmerValue = requiredInt(object, "dimmerValue");
    values.speedValue = requiredInt(object, "speedValue");
    // Saturation and hue must be present numbers but are not kept.
    number(object, "saturationValue", Presence::required);
    number(object, "hueValue", Presence::required);
    values.priorityValue = requiredInt(object, "priorityValue");
    // Each channel is cut to an int, so [255, 127.6, 0] becomes 255, 127, 0.
    for (const Json& channel : array(object, "colorValue", Presence::required)) {
        if (!channel.is_number()) {
            fail("\"colorValue\" must hold only numbers");
        }
        values.colorValue.push_back(keptInt(channel, "a colour channel"));
    }
    // The index counts every position, nulls included: [5, null, 7] gives (0, 5), (1, none), (2,
    // 7).
    int index = 0;
    for (const Json& extra : array(object, "extraColors", Presence::required)) {
        ExtraColourValue colour{index++, std::nullopt};
        if (!extra.is_null()) {
            if (!extra.is_number_integer()) {
                fail("\"extraColors\" must hold only integers or null");
            }
            colour.value = keptInt(extra, "an extra colour");
        }
        values.extraColors.push_back(colour);
    }
    return values;
}

RemoteEventPtr scenesStatus(const Json& argument) {
    const Json& object = requireObject(argument, "the argument");
    std::vector<SceneStatusEntry> scenes;
    scenes.reserve(object.size());
    // The main side matches entries to scenes by position, so the object's own
    // key order is kept, not a numeric one.
    for (const auto& [key, value] : object.items()) {
        SceneStatusEntry entry;
        entry.sceneIndex = sceneIndexFromKey(key);
        entry.values = readSceneValues(value);
        scenes.push_back(std::move(entry));
    }
    return std::make_shared<const ScenesStatusEvent>(std::move(scenes));
}

// Fails on the first bad zone or scene, and the whole list is lost with it.
std::vector<Zone> readZones(const Json& value) {
    const Json& list = requireArray(value, "the zones");
    std::vector<Zone> zones;
    zones.reserve(list.size());
    for (const Json& item : list) {
        const Json& object = requireObject(item, "a zone");
        Zone zone(text(object, "name", Presence::required).get<std::string>());
        // The scenes array is checked before the zone index, so a zone that has both wrong reports
        // the scenes error.
        const Json& scenes = array(object, "scenes", Presence::required);
        const int zoneIndex = keptInt(integer(object, "index", Presence::required), "a zone index");
        for (const Json& sceneItem : scenes) {
            const Json& scene = requireObject(sceneItem, "a scene");
            ZoneScene entry;
            entry.name = text(scene, "name", Presence::required).get<std::string>();
            entry.sceneIndex =
                keptInt(integer(scene, "index", Presence::required), "a scene index");
            // Each scene carries its zone's index, so it can be placed without its Zone.
            entry.zoneIndex = zoneIndex;
            zone.scenes.push_back(std::move(entry));
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

RemoteEventPtr decodeArgument(ControlEvent event, const Json& argument) {
    switch (event) {
        // The users list is validated, but only socketsCount reaches the event.
        case ControlEvent::pldOnRoomInfos: {
            const Json& object = requireObject(argument, "the argument");
            const int socketsCount = requiredInt(object, "socketsCount");
            validateTextArray(object, "users");
            return std::make_shared<const RoomInfosEvent>(socketsCount);
        }
        // Every key is checked and none is kept; the event only signals that a state change
        // arrived.
        case ControlEvent::controllerOnStateChange: {
            const Json& object = requireObject(argument, "the argument");
            text(object, "deviceUid", Presence::required);
            number(object, "oldState", Presence::required);
            text(object, "oldStateName", Presence::required);
            number(object, "newState", Presence::required);
            text(object, "newStateName", Presence::required);
            return std::make_shared<const ControllerStateChangeEvent>();
        }
        case ControlEvent::remoteControlOnQuotas: {
            const Json& object = requireObject(argument, "the argument");
            number(object, "triggerCount", Presence::required);
            number(object, "triggerLimit", Presence::required);
            return std::make_shared<const QuotasEvent>();
        }
        case ControlEvent::remoteControlOnConnectionClosed: {
            const Json& object = requireObject(argument, "the argument");
            number(object, "errorCode", Presence::required);
            text(object, "errorDescription", Presence::required);
            return std::make_shared<const ConnectionClosedEvent>();
        }
        case ControlEvent::remoteControlOnScenesStatus:
            return scenesStatus(argument);
        case ControlEvent::remoteControlOnStatus: {
            const Json& object = requireObject(argument, "the argument");
            // blackout and error may be null or absent; showUpdated must be a bool and is the
            // event's only content.
            boolean(object, "blackout", Presence::optional);
            text(object, "error", Presence::optional);
            const bool showUpdated = boolean(object, "showUpdated", Presence::required).get<bool>();
            return std::make_shared<const RemoteStatusEvent>(showUpdated);
        }
        // The zone list is parsed to validate it and then dropped; a bad list returns null without
        // decode's log, because readRemoteZones swallows the exception, while a non-array argument
        // is still logged.
        case ControlEvent::remoteControlOnZones:
            requireArray(argument, "the argument");
            if (!readRemoteZones(argument)) {
                return nullptr;
            }
            return std::make_shared<const ZonesEvent>();
        case ControlEvent::remoteControlOnSceneModifierMode:
            // The mode is not used yet; only its type is checked.
            if (!argument.is_number_integer()) {
                fail("the argument must be an integer");
            }
            return std::make_shared<const SceneModifierModeEvent>();
        case ControlEvent::remoteControlReadZoneMap: {
            // Element 0, the error, is not read: a failed read has no zone list.
            const Json& reply = requireArray(argument, "the reply");
            // A failed zone read returns null without a log entry, as for remoteControlOnZones.
            std::optional<std::vector<Zone>> zones = readRemoteZones(element(reply, 1));
            if (!zones) {
                return nullptr;
            }
            return std::make_shared<const ZoneMapEvent>(std::move(*zones));
        }
        case ControlEvent::remoteControlStart:
            return startReply(argument);
        case ControlEvent::remoteControlSetColor:
            // The expected result keys of each reply type; a missing or non-integer key drops the
            // whole reply.
            return commandReply<SetColorReply>(argument, {"blue", "green", "red", "sceneIndex"});
        case ControlEvent::remoteControlSetDimmer:
        case ControlEvent::remoteControlSetExtraColor:
        case ControlEvent::remoteControlSetHue:
        case ControlEvent::remoteControlSetSaturation:
        case ControlEvent::remoteControlSetSpeed:
            return commandReply<SceneValueReply>(argument, {"value", "sceneIndex"});
        case ControlEvent::remoteControlStartScene:
        case ControlEvent::remoteControlStopScene:
        case ControlEvent::remoteControlPauseScene:
        case ControlEvent::remoteControlResumeScene:
        case ControlEvent::remoteControlResetScene:
            return commandReply<SceneCommandReply>(argument, {"sceneIndex"});
        // Events with no reader here yield null, which decode passes on without logging.
        default:
            return nullptr;
    }
}

}  // namespace

// Returns null for an unknown name, an event with no reader or a malformed argument; only
// malformed arguments outside the zone readers are logged.
RemoteEventPtr EventDecoder::decode(const WebSocketIOMessage& message) {
    const std::optional<ControlEvent> event = ControlEvent::fromText(message.event);
    if (!event) {
        return nullptr;
    }
    try {
        // A message without data is decoded as JSON null, so events that need an object or an
        // array fail with a must-be message.
        return decodeArgument(*event, message.data ? *message.data : nullJson());
    } catch (const std::exception& error) {
        // The log names the event and the failure but not the received data.
        logError(tag, "Unable to parse event: " + std::string(event->wireText()), error);
        return nullptr;
    }
}

// Catches every std::exception, not only EventFormatException, and logs nothing; callers see only
// an empty optional.
std::optional<std::vector<Zone>> readRemoteZones(const Json& zones) {
    try {
        return readZones(zones);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qr
