/*
 * Feeds EventDecoder::decode an event name and a JSON argument, then checks which remote event
 * class comes back, the values it carries, and what gets logged. The helpers wrap the name and
 * parsed argument in a WebSocketIOMessage, downcast the result, and assert either silence or
 * exactly one parse-failure line. Together they separate three outcomes: an event; no event
 * without logging (ignored names and malformed zone lists); and no event with one "Unable to parse
 * event" error. Sections cover scene status, command replies, pushed events and zone lists, then
 * the CloudErrorType and SceneModifierMode lookups used by the decoded events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/remote/EventDecoder.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::LogCapture;

// Takes the argument as raw JSON text so each test can write it literally. The message built here
// always carries an argument, unlike the one in MissingArgumentReadsAsNull.
RemoteEventPtr decode(const std::string& name, const char* argument) {
    return EventDecoder::decode(WebSocketIOMessage{name, Json::parse(argument)});
}

// Shares ownership, so that the result may outlive the decoded pointer.
template <typename T>
std::shared_ptr<const T> as(const RemoteEventPtr& event) {
    // Returns null both when decoding produced nothing and when the event is of another class. A
    // single comparison therefore checks both presence and class.
    return std::dynamic_pointer_cast<const T>(event);
}

constexpr const char* kScenesStatus = "remoteControl::on::scenesStatues";
// A parse failure is logged as one error line: this prefix, the event name, " FormatException: ",
// then a reason.
constexpr const char* kParseFailurePrefix = "E EventDecoder : Unable to parse event: ";

// A complete scene status value, with the given dimmer text spliced in.
std::string sceneStatus(const std::string& dimmer = "100.9") {
    // The fixture mixes fractions, a negative and a null on purpose, so one value exercises
    // truncation (100.9 to 100, -3.9 to -3, 0.7 to 0) and nullable extra colors. The dimmer text
    // is spliced in raw, so callers can pass null, a quoted string or 1e12 to break only that
    // field.
    return R"({"sceneState": 7, "dimmerValue": )" + dimmer +
           R"(, "speedValue": 6000, "saturationValue": 1.5, "hueValue": 0,)"
           R"( "priorityValue": -3.9, "colorValue": [65535, 0.7, 3], "extraColors": [100, null, 5]})";
}

// Expects no event and exactly one parse-failure line naming the event.
void expectParseFailure(const std::string& name, const std::string& argument) {
    SCOPED_TRACE(name + " " + argument);
    LogCapture log;
    EXPECT_EQ(decode(name, argument.c_str()), nullptr);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1U);
    // rfind with position 0 returns 0 only for a prefix match. Only the text up to the reason is
    // pinned, so each case may give its own reason.
    EXPECT_EQ(lines[0].rfind(kParseFailurePrefix + name + " FormatException: ", 0), 0U) << lines[0];
}

// Used for names the decoder ignores and for malformed zone lists. Both give no event and log
// nothing.
void expectSilentNone(const std::string& name, const char* argument) {
    SCOPED_TRACE(name + " " + argument);
    LogCapture log;
    EXPECT_EQ(decode(name, argument), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// ---- Names -------------------------------------------------------------------

TEST(EventDecoder, UnknownAndUnusedNamesGiveNoneSilently) {
    expectSilentNone("remoteControl::on::variables", R"({"a": 1})");
    expectSilentNone("no::such::event", R"({"a": 1})");
    // "remoteControl::Start" differs from the start reply name tested below only by letter case,
    // yet it still yields nothing.
    expectSilentNone("remoteControl::Start", R"([null, {"isStarted": true}])");
    expectSilentNone("pld::getInfos", "[null, {}]");
    expectSilentNone("remoteControl::stop", "null");
    expectSilentNone("show::on::writing", "42");
}

TEST(EventDecoder, ParseFailureLineNamesEventAndReason) {
    LogCapture log;
    // "x" is not a decimal scene index. The full line shows the exact reason text for that
    // failure.
    EXPECT_EQ(decode(kScenesStatus, R"({"x": {}})"), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "E EventDecoder : Unable to parse event: "
                               "remoteControl::on::scenesStatues FormatException: a scene key is "
                               "not a decimal integer"}));
}

TEST(EventDecoder, MissingArgumentReadsAsNull) {
    LogCapture log;
    // A message with no argument still reaches the quotas parser and yields one logged failure
    // rather than silence.
    EXPECT_EQ(EventDecoder::decode(WebSocketIOMessage{"remoteControl::on::quotas", std::nullopt}),
              nullptr);
    EXPECT_EQ(log.lines().size(), 1U);
}

// ---- Scene status --------------------------------------------------------------

TEST(ScenesStatusEvent, KeepsValuesAsSentAndCutsFractions) {
    // The argument is an object keyed by the scene index written as decimal text. Key "3" becomes
    // sceneIndex 3.
    const RemoteEventPtr event = decode(kScenesStatus, ("{\"3\": " + sceneStatus() + "}").c_str());
    const auto status = as<ScenesStatusEvent>(event);
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->scenes().size(), 1U);
    const SceneStatusEntry& entry = status->scenes()[0];
    EXPECT_EQ(entry.sceneIndex, 3);
    EXPECT_EQ(entry.values.sceneState, SceneState::stopped);  // 7 names no state
    EXPECT_EQ(entry.values.dimmerValue, 100);
    EXPECT_EQ(entry.values.speedValue, 6000);
    EXPECT_EQ(entry.values.priorityValue, -3);  // toward zero
    // The 0.7 in colorValue truncates to 0, while 65535 and 3 are kept as sent.
    EXPECT_EQ(entry.values.colorValue, (std::vector<int>{65535, 0, 3}));
    // Extra colors become pairs of position and value: 100 at 0, null kept as nullopt at 1, 5 at
    // 2.
    EXPECT_EQ(entry.values.extraColors,
              (std::vector<ExtraColourValue>{{0, 100}, {1, std::nullopt}, {2, 5}}));
}

TEST(ScenesStatusEvent, SceneStatesByNumber) {
    // A sceneState of 1.8 truncates to 1, which reads as paused. A priority of 65535 is kept, and
    // empty color arrays are accepted.
    const std::string value =
        R"({"sceneState": 1.8, "dimmerValue": 0, "speedValue": 0, "saturationValue": 0,)"
        R"( "hueValue": 0, "priorityValue": 65535, "colorValue": [], "extraColors": []})";
    const auto event = decode(kScenesStatus, ("{\"0\": " + value + "}").c_str());
    const auto status = as<ScenesStatusEvent>(event);
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->scenes().size(), 1U);
    EXPECT_EQ(status->scenes()[0].values.sceneState, SceneState::paused);
    EXPECT_EQ(status->scenes()[0].values.priorityValue, 65535);
    EXPECT_TRUE(status->scenes()[0].values.colorValue.empty());
    EXPECT_TRUE(status->scenes()[0].values.extraColors.empty());
}

TEST(ScenesStatusEvent, EntriesFollowTheObjectsKeyOrder) {
    const std::string v = sceneStatus();
    const auto event =
        decode(kScenesStatus, ("{\"10\": " + v + ", \"2\": " + v + ", \"1\": " + v + "}").c_str());
    const auto status = as<ScenesStatusEvent>(event);
    ASSERT_NE(status, nullptr);
    std::vector<int> indexes;
    for (const SceneStatusEntry& entry : status->scenes()) {
        indexes.push_back(entry.sceneIndex);
    }
    // Entries keep the key order of the text (10, 2, 1), not numeric order.
    EXPECT_EQ(indexes, (std::vector<int>{10, 2, 1}));

    // An empty object is a valid event with no scenes, not a failure.
    const auto none = as<ScenesStatusEvent>(decode(kScenesStatus, "{}"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->scenes().empty());
}

TEST(ScenesStatusEvent, MalformedStatusLogsOnce) {
    const std::string v = sceneStatus();
    // Replaces the first occurrence of from in the fixture. from must occur, since find would
    // return npos and replace would throw std::out_of_range.
    auto replaced = [&v](const std::string& from, const std::string& to) {
        std::string out = v;
        out.replace(out.find(from), from.size(), to);
        return "{\"1\": " + out + "}";
    };
    // Each argument breaks one rule. Scene keys must be plain decimal integers that fit (no
    // letters, no empty key, no sign, not 11 digits). Each value and the argument itself must be
    // an object. Dimmer must be a number within range, not null, a string or 1e12. Keys need their
    // exact names. Fields must not be strings or null. colorValue must be an array of numbers.
    // Extra colors accept integers or null but not 1.5. extraColors is required.
    for (const std::string& argument : {
             "{\"x\": " + v + "}",
             "{\"3a\": " + v + "}",
             "{\"\": " + v + "}",
             "{\"+3\": " + v + "}",
             "{\"99999999999\": " + v + "}",
             std::string(R"({"1": 5})"),
             std::string("[1, 2]"),
             std::string("null"),
             "{\"1\": " + sceneStatus("null") + "}",
             "{\"1\": " + sceneStatus("\"100\"") + "}",
             "{\"1\": " + sceneStatus("1e12") + "}",
             replaced(R"("dimmerValue")", R"("dimmer")"),
             replaced(R"("hueValue": 0)", R"("hueValue": "0")"),
             replaced(R"("saturationValue": 1.5)", R"("saturationValue": null)"),
             replaced("[65535, 0.7, 3]", R"([65535, "0", 3])"),
             replaced("[65535, 0.7, 3]", "65535"),
             replaced("[100, null, 5]", "[100, 1.5]"),
             replaced(R"(, "extraColors": [100, null, 5])", ""),
         }) {
        expectParseFailure(kScenesStatus, argument);
    }
}

// ---- Replies -------------------------------------------------------------------

TEST(RemoteStartReply, SuccessCarriesAnErrorWithoutKind) {
    // Reply arguments are a two-element array: the error first, then the result.
    const auto event =
        decode("remoteControl::start", R"([null, {"isStarted": true, "isAuthentificated": true}])");
    const auto reply = as<RemoteStartReply>(event);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->status(), (RemoteStartStatus{true, true}));
    ASSERT_TRUE(reply->error().has_value());
    // On success the reply still carries a RemoteError, default-constructed and without a kind,
    // rather than an empty optional.
    EXPECT_EQ(*reply->error(), RemoteError{});
}

TEST(RemoteStartReply, ErrorsAndMissingStatus) {
    // The error's name selects the CloudErrorType and its message is kept. code, statusCode, text
    // and trace are accepted but not compared.
    const auto bad = as<RemoteStartReply>(decode(
        "remoteControl::start",
        R"([{"name": "E_WRB_JS_DEVICE_BAD_CREDS", "message": "Bad credentials", "code": "x",)"
        R"( "statusCode": 401, "text": "t", "trace": "s"}, null])"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->status(), RemoteStartStatus{});
    EXPECT_EQ(bad->error(), (RemoteError{CloudErrorType::deviceBadCredentials, "Bad credentials"}));

    // A null error and a null result give a default status and a default error.
    const auto empty = as<RemoteStartReply>(decode("remoteControl::start", "[null, null]"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->status(), RemoteStartStatus{});
    EXPECT_EQ(empty->error(), RemoteError{});

    // An empty error object and a fractional authentificationStatus are accepted. With
    // isAuthentificated absent, the second status field comes back empty.
    const auto incomplete = as<RemoteStartReply>(decode(
        "remoteControl::start", R"([{}, {"isStarted": false, "authentificationStatus": 2.5}])"));
    ASSERT_NE(incomplete, nullptr);
    EXPECT_EQ(incomplete->status(), (RemoteStartStatus{false, std::nullopt}));
}

TEST(RemoteStartReply, MalformedRepliesLogOnce) {
    // Each case fails once: an array that is too short, a bare object, fields of the wrong type, a
    // result that is an array, an error that is a string, or error fields of the wrong type.
    for (const char* argument : {
             "[null]",
             "[]",
             R"({"isStarted": true})",
             R"([null, {"isStarted": "yes"}])",
             R"([null, {"authentificationStatus": "1"}])",
             R"([null, [true]])",
             R"(["denied", null])",
             R"([{"name": 5}, null])",
             R"([{"statusCode": "401"}, null])",
         }) {
        expectParseFailure("remoteControl::start", argument);
    }
}

TEST(CommandReply, ErrorKindsFromTheirCodes) {
    // E_SUBSCRIPTION_LIMIT_REACHED maps to its kind. An unknown name keeps the message with no
    // kind. A null error gives no error at all, unlike RemoteStartReply, which keeps an empty
    // RemoteError.
    const auto limited = as<SceneCommandReply>(decode(
        "remoteControl::startScene",
        R"([{"name": "E_SUBSCRIPTION_LIMIT_REACHED", "message": "Limit"}, {"sceneIndex": 2}])"));
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->error(), (RemoteError{CloudErrorType::subscriptionLimitReached, "Limit"}));

    const auto unknown = as<SceneCommandReply>(
        decode("remoteControl::stopScene",
               R"([{"name": "E_SOMETHING_NEW", "message": "New"}, {"sceneIndex": 2}])"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->error(), (RemoteError{std::nullopt, "New"}));

    const auto fine =
        as<SceneCommandReply>(decode("remoteControl::resetScene", R"([null, {"sceneIndex": 2}])"));
    ASSERT_NE(fine, nullptr);
    EXPECT_FALSE(fine->error().has_value());
}

TEST(CommandReply, EachCommandGetsItsReplyClass) {
    struct Case {
        const char* name;
        const char* result;
        bool (*isExpected)(const RemoteEventPtr&);
    };
    auto sceneCommand = [](const RemoteEventPtr& e) { return as<SceneCommandReply>(e) != nullptr; };
    auto sceneValue = [](const RemoteEventPtr& e) { return as<SceneValueReply>(e) != nullptr; };
    auto setColor = [](const RemoteEventPtr& e) { return as<SetColorReply>(e) != nullptr; };
    // Value replies need both value and sceneIndex, and setColor needs red, green and blue; the
    // failures test below shows each missing field failing.
    const char* value = R"({"value": 32768, "sceneIndex": 2})";
    const char* scene = R"({"sceneIndex": 2})";
    const std::vector<Case> cases{
        {"remoteControl::startScene", scene, sceneCommand},
        {"remoteControl::stopScene", scene, sceneCommand},
        {"remoteControl::pauseScene", scene, sceneCommand},
        {"remoteControl::resumeScene", scene, sceneCommand},
        {"remoteControl::resetScene", scene, sceneCommand},
        {"remoteControl::setDimmer", value, sceneValue},
        {"remoteControl::setExtraColor", value, sceneValue},
        {"remoteControl::setHue", value, sceneValue},
        {"remoteControl::setSaturation", value, sceneValue},
        {"remoteControl::setSpeed", value, sceneValue},
        {"remoteControl::setColor", R"({"red": 1, "green": 2, "blue": 3, "sceneIndex": 2})",
         setColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps each result as a successful reply with a null error.
        const std::string argument = std::string("[null, ") + c.result + "]";
        EXPECT_TRUE(c.isExpected(decode(c.name, argument.c_str())));
    }
}

TEST(CommandReply, ResultWithoutItsIntegersLogsOnce) {
    struct Case {
        const char* name;
        const char* argument;
    };
    // sceneIndex must be an integer: a string, 2.0 and null all fail, although scene status fields
    // accept fractions. A present error needs a result object, and its message and trace must keep
    // their types.
    const std::vector<Case> cases{
        {"remoteControl::startScene", R"([null, {}])"},
        {"remoteControl::startScene", R"([null, {"sceneIndex": "2"}])"},
        {"remoteControl::startScene", R"([null, {"sceneIndex": 2.0}])"},
        {"remoteControl::startScene", R"([null, {"sceneIndex": null}])"},
        {"remoteControl::startScene", R"([{"name": "E_RCL_LIMIT_REACHED"}, null])"},
        {"remoteControl::startScene", R"([{"name": "E_RCL_LIMIT_REACHED"}])"},
        {"remoteControl::startScene", R"(["error", {"sceneIndex": 2}])"},
        {"remoteControl::startScene", R"([{"message": 5}, {"sceneIndex": 2}])"},
        {"remoteControl::startScene", R"([{"trace": false}, {"sceneIndex": 2}])"},
        {"remoteControl::startScene", R"({"sceneIndex": 2})"},
        {"remoteControl::setDimmer", R"([null, {"sceneIndex": 2}])"},
        {"remoteControl::setSpeed", R"([null, {"value": 1020}])"},
        {"remoteControl::setColor", R"([null, {"red": 1, "green": 2, "sceneIndex": 2}])"},
    };
    for (const Case& c : cases) {
        expectParseFailure(c.name, c.argument);
    }
}

// ---- Pushed events -------------------------------------------------------------

TEST(PushedEvents, RoomInfosKeepsTheSocketCount) {
    // socketsCount 3.7 is cut to 3. users must be an array of strings and is required.
    const auto room = as<RoomInfosEvent>(
        decode("pld::on::roomInfos", R"({"socketsCount": 3.7, "users": ["ann", "bob"]})"));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->socketsCount(), 3);

    expectParseFailure("pld::on::roomInfos", R"({"socketsCount": 3})");
    expectParseFailure("pld::on::roomInfos", R"({"socketsCount": 3, "users": [1]})");
    expectParseFailure("pld::on::roomInfos", R"({"socketsCount": "3", "users": []})");
}

// showUpdated is a required boolean. blackout and error are optional but are type-checked when
// present: blackout must be a boolean and error may be null.
TEST(PushedEvents, StatusKeepsShowUpdated) {
    const auto updated =
        as<RemoteStatusEvent>(decode("remoteControl::on::status", R"({"showUpdated": true})"));
    ASSERT_NE(updated, nullptr);
    EXPECT_TRUE(updated->showUpdated());
    const auto quiet = as<RemoteStatusEvent>(
        decode("remoteControl::on::status",
               R"({"blackout": false, "error": null, "showUpdated": false})"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->showUpdated());

    expectParseFailure("remoteControl::on::status", R"({"blackout": false})");
    expectParseFailure("remoteControl::on::status", R"({"blackout": 0, "showUpdated": true})");
    expectParseFailure("remoteControl::on::status", R"({"error": 1, "showUpdated": true})");
    expectParseFailure("remoteControl::on::status", R"({"showUpdated": "true"})");
}

// Each case pairs an accepted argument with a rejected one. These events expose no fields here,
// but their keys are still checked. stateChange needs newStateName and accepts newState 2.5.
// quotas rejects a null triggerLimit. connexionClosed needs a numeric errorCode. sceneModifierMode
// is a bare integer, so 1.5 and an object fail.
TEST(PushedEvents, EventsWithoutFieldsStillValidateTheirKeys) {
    struct Case {
        const char* name;
        const char* good;
        const char* bad;
        bool (*isExpected)(const RemoteEventPtr&);
    };
    const std::vector<Case> cases{
        {"controller::on::stateChange",
         R"({"deviceUid": "u", "oldState": 1, "oldStateName": "a", "newState": 2.5,)"
         R"( "newStateName": "b"})",
         R"({"deviceUid": "u", "oldState": 1, "oldStateName": "a", "newState": 2})",
         [](const RemoteEventPtr& e) { return as<ControllerStateChangeEvent>(e) != nullptr; }},
        {"remoteControl::on::quotas", R"({"triggerCount": 1, "triggerLimit": 100})",
         R"({"triggerCount": 1, "triggerLimit": null})",
         [](const RemoteEventPtr& e) { return as<QuotasEvent>(e) != nullptr; }},
        {"remoteControl::on::connexionClosed", R"({"errorCode": 4, "errorDescription": "gone"})",
         R"({"errorCode": "4", "errorDescription": "gone"})",
         [](const RemoteEventPtr& e) { return as<ConnectionClosedEvent>(e) != nullptr; }},
        // A number that names no mode is still an event.
        {"remoteControl::on::sceneModifierMode", "7", "1.5",
         [](const RemoteEventPtr& e) { return as<SceneModifierModeEvent>(e) != nullptr; }},
        {"remoteControl::on::sceneModifierMode", "2", R"({"mode": 2})",
         [](const RemoteEventPtr& e) { return as<SceneModifierModeEvent>(e) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.isExpected(decode(c.name, c.good)));
        expectParseFailure(c.name, c.bad);
    }
}

// ---- Zones ---------------------------------------------------------------------

constexpr const char* kZones =
    R"([{"name": "Stage", "index": 1, "scenes": [{"name": "Intro", "index": 4},)"
    R"( {"name": "Finale", "index": 9}]}, {"name": "Bar", "index": 3, "scenes": []}])";

// Builds "[{"ignored": 1}, <zones>]". The first element is an object with an unrelated key, and
// the reply still decodes.
TEST(Zones, ZoneMapReplyGivesZonesWithoutPages) {
    const auto event =
        decode("remoteControl::readZoneMap",
               (std::string(R"({"ignored": 1})").insert(0, "[") + ", " + kZones + "]").c_str());
    const auto map = as<ZoneMapEvent>(event);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->zones().size(), 2U);
    Zone stage("Stage");
    // Each scene carries its zone's index (1 for Stage) and nullopt in its last field.
    stage.scenes = {{"Intro", 4, 1, std::nullopt}, {"Finale", 9, 1, std::nullopt}};
    EXPECT_EQ(map->zones()[0], stage);
    EXPECT_EQ(map->zones()[1], Zone("Bar"));

    // The pushed zones event takes the zone list bare, not wrapped in a reply array.
    EXPECT_NE(as<ZonesEvent>(decode("remoteControl::on::zones", kZones)), nullptr);
}

TEST(Zones, MalformedZoneListGivesNoneWithoutLog) {
    // A missing name, index or scenes, a fractional index, an incomplete scene, or a non-object
    // entry gives no event and no log under both names. readRemoteZones itself returns an empty
    // optional for these lists.
    for (const char* zones : {
             R"([{"index": 1, "scenes": []}])",
             R"([{"name": "A", "scenes": []}])",
             R"([{"name": "A", "index": 1}])",
             R"([{"name": "A", "index": 1.0, "scenes": []}])",
             R"([{"name": "A", "index": 1, "scenes": [{"name": "S"}]}])",
             R"([{"name": "A", "index": 1, "scenes": [{"index": 2}]}])",
             R"([{"name": "A", "index": 1, "scenes": [7]}])",
             R"(["A"])",
         }) {
        expectSilentNone("remoteControl::on::zones", zones);
        expectSilentNone("remoteControl::readZoneMap",
                         (std::string("[null, ") + zones + "]").c_str());
        EXPECT_FALSE(readRemoteZones(Json::parse(zones)).has_value()) << zones;
    }
    // A null result for readZoneMap also gives nothing silently.
    expectSilentNone("remoteControl::readZoneMap", "[null, null]");
    // An empty list is valid and gives an empty vector, not an empty optional.
    EXPECT_EQ(readRemoteZones(Json::array()), std::vector<Zone>{});
}

TEST(Zones, ArgumentOfTheWrongShapeLogsOnce) {
    // Unlike bad list contents, an argument of the wrong shape logs one failure: an object instead
    // of a list, or a reply array with one element.
    expectParseFailure("remoteControl::on::zones", R"({"zones": []})");
    expectParseFailure("remoteControl::readZoneMap", "[null]");
    expectParseFailure("remoteControl::readZoneMap", R"({"zones": []})");
}

// ---- CloudErrorType ------------------------------------------------------------

TEST(CloudErrorType, CodesAndExactLookup) {
    struct Row {
        CloudErrorType kind;
        const char* code;
        const char* text;
    };
    // Rows are in ordinal order, and the loop checks ordinal, code, text and the reverse lookup
    // for each row.
    const std::vector<Row> rows{
        {CloudErrorType::deviceUsedByOtherApp, "E_WRB_JS_DEVICE_BY_APP",
         "CloudErrorType.deviceUsedByOtherApp"},
        {CloudErrorType::authUserForbidden, "E_AUTH_USER_FORBIDDEN",
         "CloudErrorType.authUserForbidden"},
        {CloudErrorType::deviceBadCredentials, "E_WRB_JS_DEVICE_BAD_CREDS",
         "CloudErrorType.deviceBadCredentials"},
        {CloudErrorType::requestLimitReached, "E_RCL_LIMIT_REACHED",
         "CloudErrorType.requestLimitReached"},
        {CloudErrorType::subscriptionLimitReached, "E_SUBSCRIPTION_LIMIT_REACHED",
         "CloudErrorType.subscriptionLimitReached"},
    };
    ASSERT_EQ(CloudErrorType::count(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(rows[i].kind.ordinal(), static_cast<int>(i));
        EXPECT_EQ(rows[i].kind.code(), rows[i].code);
        EXPECT_EQ(rows[i].kind.text(), rows[i].text);
        EXPECT_EQ(CloudErrorType::fromCode(rows[i].code), rows[i].kind);
    }
    // fromCode matches exactly: nullopt, the empty string and a lowercase code all give nothing.
    EXPECT_FALSE(CloudErrorType::fromCode(std::nullopt).has_value());
    EXPECT_FALSE(CloudErrorType::fromCode("").has_value());
    EXPECT_FALSE(CloudErrorType::fromCode("e_rcl_limit_reached").has_value());
}

// Only 0 to 2 name a mode, while the sceneModifierMode event above still decodes 7.
TEST(SceneModifierMode, FromValue) {
    EXPECT_EQ(SceneModifierMode::fromValue(0), SceneModifierMode::specificToScene);
    EXPECT_EQ(SceneModifierMode::fromValue(1), SceneModifierMode::specificToZone);
    EXPECT_EQ(SceneModifierMode::fromValue(2), SceneModifierMode::global);
    EXPECT_FALSE(SceneModifierMode::fromValue(3).has_value());
    EXPECT_FALSE(SceneModifierMode::fromValue(-1).has_value());
}

}  // namespace
}  // namespace qr
