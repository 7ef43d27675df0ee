/*
 * Tests the engine's Socket.IO support. socketio::buildUrl turns a server address and path into a
 * WebSocket URL and refuses plain links unless a test::PlainLinksToTestServers guard allows them.
 * The encode functions write client packets, and decodeFrame parses server packets into Frame
 * values or throws ProtocolError. eventMessage turns an event frame into a WebSocketIOMessage, and
 * WebSocketIOTransceiver reports use without a link, and failed opens, through exceptions and one
 * log line.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/engine/SocketException.hpp"
#include "device/engine/SocketIoClient.hpp"
#include "device/engine/WebSocketIOTransceiver.hpp"
#include "support/LogCapture.hpp"
#include "support/PlainLinks.hpp"

namespace qr {
namespace {

using socketio::Frame;
using socketio::FrameType;

// Shorthand for writing expected payloads as JSON text.
Json json(const char* text) {
    return Json::parse(text);
}

TEST(SocketIoUrl, TakesSchemeHostAndPortAndOneTrailingSlash) {
    struct Case {
        const char* address;
        const char* path;
        const char* expected;
    };
    // https maps to wss and http to ws. The path is reduced to one leading and one trailing slash,
    // so agent/socket.io/// becomes /agent/socket.io/ and an empty path becomes just /, followed
    // by the EIO=4 websocket query.
    const std::vector<Case> cases{
        {"https://agent.example.net", "/agent/socket.io",
         "wss://agent.example.net/agent/socket.io/?EIO=4&transport=websocket"},
        // The address's own path, query and fragment are not used.
        {"https://agent.example.net:8443/ignored?x=1#top", "agent/socket.io///",
         "wss://agent.example.net:8443/agent/socket.io/?EIO=4&transport=websocket"},
        {"wss://agent.example.net", "", "wss://agent.example.net/?EIO=4&transport=websocket"},
        {"http://127.0.0.1:3000", "/socket.io/",
         "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket"},
        {"ws://localhost:8080", "/a", "ws://localhost:8080/a/?EIO=4&transport=websocket"},
        {"http://[::1]:4000", "/p", "ws://[::1]:4000/p/?EIO=4&transport=websocket"},
        {"ws://10.99.2.2:2431", "/agent", "ws://10.99.2.2:2431/agent/?EIO=4&transport=websocket"},
    };
    // Plain ws and http links to the loopback and lab test hosts are accepted only while this
    // guard lives.
    const test::PlainLinksToTestServers plainLinks;
    for (const Case& c : cases) {
        EXPECT_EQ(socketio::buildUrl(c.address, c.path).toString().toStdString(), c.expected)
            << c.address << " " << c.path;
    }
}

TEST(SocketIoUrl, RefusesPlainLinksOutsideTheAllowedTestHostsAndOtherSchemes) {
    const test::PlainLinksToTestServers plainLinks;
    const std::vector<const char*> refused{
        "http://agent.example.net", "ws://192.168.1.20:3000", "ws://10.98.0.2", "ws://10.100.0.2",
        "ftp://agent.example.net",  "agent.example.net",      "https://",       "",
    };
    for (const char* address : refused) {
        EXPECT_THROW(socketio::buildUrl(address, "/agent"), std::invalid_argument) << address;
    }
}

TEST(SocketIoUrl, RefusesEveryPlainLinkByDefault) {
    // With no guard alive, even loopback and lab addresses are refused.
    for (const char* address :
         {"http://127.0.0.1:3000", "ws://127.0.0.1:3000", "ws://localhost:8080",
          "http://[::1]:4000", "ws://10.99.2.2:2431"}) {
        EXPECT_THROW(socketio::buildUrl(address, "/agent"), std::invalid_argument) << address;
    }
}

TEST(SocketIoCodec, EncodesClientPackets) {
    Json colour = Json::object();
    colour["sceneIndex"] = 1;
    colour["red"] = 65535;
    colour["green"] = 13107;
    colour["blue"] = 0;
    Json auth = Json::object();
    auth["token"] = "abc";
    // CONNECT is 40 followed by the auth object. An event is 42 followed by a JSON array of the
    // name and its argument; nullopt leaves the argument out, while a Json null is written as an
    // explicit null.
    EXPECT_EQ(socketio::encodeConnect(auth), R"(40{"token":"abc"})");
    EXPECT_EQ(socketio::encodeEvent("remoteControl::start", std::nullopt),
              R"(42["remoteControl::start"])");
    // Keys stay in insertion order, and text stays UTF-8 as JavaScript writes it.
    EXPECT_EQ(
        socketio::encodeEvent("remoteControl::setColor", colour),
        R"(42["remoteControl::setColor",{"sceneIndex":1,"red":65535,"green":13107,"blue":0}])");
    EXPECT_EQ(socketio::encodeEvent("x", Json("Sc\xC3\xA8ne \"1\"")),
              "42[\"x\",\"Sc\xC3\xA8ne \\\"1\\\"\"]");
    EXPECT_EQ(socketio::encodeEvent("x", Json(nullptr)), R"(42["x",null])");
    // An ack is 43, the ack id and an empty argument array; a pong echoes the ping's data after 3.
    EXPECT_EQ(socketio::encodeAck(7), "437[]");
    EXPECT_EQ(socketio::encodeDisconnect(), "41");
    EXPECT_EQ(socketio::encodePong(""), "3");
    EXPECT_EQ(socketio::encodePong("probe"), "3probe");
}

TEST(SocketIoCodec, DecodesServerPackets) {
    struct Case {
        const char* text;
        Frame expected;
    };
    // A number right after the type is the ack id, /nsp, names a namespace, and N- in binary
    // packets gives the attachment count. The order is type, attachments, namespace, ack id,
    // payload.
    const std::vector<Case> cases{
        {R"(0{"sid":"s1","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000000})",
         {.type = FrameType::open,
          .payload = json(R"({"sid":"s1","upgrades":[],"pingInterval":300,"pingTimeout":200,)"
                          R"("maxPayload":1000000})")}},
        {"1", {.type = FrameType::close}},
        {"2", {.type = FrameType::ping}},
        {"2probe", {.type = FrameType::ping, .data = "probe"}},
        {"3", {.type = FrameType::pong}},
        {"5", {.type = FrameType::upgrade}},
        {"6", {.type = FrameType::noop}},
        {R"(40{"sid":"abc"})", {.type = FrameType::connect, .payload = json(R"({"sid":"abc"})")}},
        {"41", {.type = FrameType::disconnect}},
        {R"(42["remoteControl::on::status",{"showUpdated":true}])",
         {.type = FrameType::event,
          .payload = json(R"(["remoteControl::on::status",{"showUpdated":true}])")}},
        {R"(4212["test::ask",{"question":42}])",
         {.type = FrameType::event,
          .ackId = 12,
          .payload = json(R"(["test::ask",{"question":42}])")}},
        {R"(42/admin,["x"])",
         {.type = FrameType::event, .nsp = "/admin", .payload = json(R"(["x"])")}},
        {R"(42/admin,7["x"])",
         {.type = FrameType::event, .nsp = "/admin", .ackId = 7, .payload = json(R"(["x"])")}},
        {"435[]", {.type = FrameType::ack, .ackId = 5, .payload = json("[]")}},
        {R"(44{"message":"Authentication failed"})",
         {.type = FrameType::connectError,
          .payload = json(R"({"message":"Authentication failed"})")}},
        {R"(451-["test::binary",{"_placeholder":true,"num":0}])",
         {.type = FrameType::binaryEvent,
          .attachments = 1,
          .payload = json(R"(["test::binary",{"_placeholder":true,"num":0}])")}},
        {R"(462-/admin,5[{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}])",
         {.type = FrameType::binaryAck,
          .nsp = "/admin",
          .ackId = 5,
          .attachments = 2,
          .payload = json(R"([{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}])")}},
    };
    for (const Case& c : cases) {
        const Frame frame = socketio::decodeFrame(c.text);
        EXPECT_EQ(frame, c.expected) << c.text << " gave " << frame.type.text();
    }
}

TEST(SocketIoCodec, RefusesMalformedPackets) {
    // maxJsonDepth nested arrays; placed inside the event array they make one level more than
    // allowed.
    const std::string deep =
        std::string(socketio::maxJsonDepth, '[') + std::string(socketio::maxJsonDepth, ']');
    const std::vector<std::string> malformed{
        "",
        "7",
        "0[]",  // open without an object
        "0{",
        "4",
        "48",
        "40",  // CONNECT answer without an object
        "41{\"x\":1}",
        R"(42{"a":1})",
        "42[]",
        "42[1]",
        R"(42["a")",
        R"(42["a"] tail)",
        "43[]",  // ack without an id
        R"(44)",
        R"(441)",
        R"(45["x"])",  // binary without attachment count
        R"(451["x"])",
        R"(421234567890123456["a"])",  // ack id too long to be one
        R"(42["a",)" + deep + "]",     // one level deeper than allowed
    };
    for (const std::string& text : malformed) {
        EXPECT_THROW(socketio::decodeFrame(text), socketio::ProtocolError) << text;
    }
    // The deepest nesting allowed still decodes.
    const std::string deepest = R"(42["a",)" + deep.substr(1, deep.size() - 2) + "]";
    EXPECT_EQ(socketio::decodeFrame(deepest).type, FrameType::event);
}

// Wide documents used to cost time quadratic in their members: an array of
// objects and an object of many keys took minutes at this size, hours at the
// largest message the client accepts. Sized so that the quadratic cost would
// far exceed the per-test timeout; read in linear time it takes well under a
// second.
TEST(SocketIoCodec, WideDocumentsDecodeWithinTheTestTimeout) {
    // 200,000 empty objects in one array and 200,000 keys in one object; the checks on the first
    // and last key also show that member order is kept.
    constexpr std::size_t count = 200'000;
    std::string objects = R"(42["wide",[{})";
    std::string keys = R"(42["wide",{"0":0)";
    for (std::size_t i = 1; i < count; ++i) {
        objects += ",{}";
        keys += ",\"" + std::to_string(i) + "\":" + std::to_string(i);
    }
    objects += "]]";
    keys += "}]";

    const Frame array = socketio::decodeFrame(objects);
    ASSERT_TRUE(array.payload.has_value());
    EXPECT_EQ(array.payload->at(1).size(), count);

    const Frame object = socketio::decodeFrame(keys);
    ASSERT_TRUE(object.payload.has_value());
    const Json& members = object.payload->at(1);
    ASSERT_EQ(members.size(), count);
    EXPECT_EQ(members.begin().key(), "0");
    EXPECT_EQ(members.front(), 0);
    EXPECT_EQ(std::prev(members.end()).key(), "199999");
    EXPECT_EQ(members.back(), 199999);
}

TEST(SocketIoCodec, EventArgumentsBecomeTheMessageData) {
    struct Case {
        const char* text;
        const char* event;
        const char* data;  // JSON text, or none
    };
    // An event with no argument has no data, a single argument becomes the data as it is, and
    // several become an array of all of them.
    const std::vector<Case> cases{
        {R"(42["remoteControl::start"])", "remoteControl::start", nullptr},
        {R"(42["a",1])", "a", "1"},
        {R"(42["a",null])", "a", "null"},
        {R"(42["remoteControl::start",null,{"isStarted":true,"isAuthentificated":true}])",
         "remoteControl::start", R"([null,{"isStarted":true,"isAuthentificated":true}])"},
        // Integer-like keys keep the sender's order.
        {R"(42["remoteControl::on::scenesStatues",{"10":{},"2":{},"1":{}}])",
         "remoteControl::on::scenesStatues", R"({"10":{},"2":{},"1":{}})"},
        // A repeated key keeps its first place and takes the last value.
        {R"(42["a",{"x":1,"y":{"z":[]},"x":[3]}])", "a", R"({"x":[3],"y":{"z":[]}})"},
    };
    for (const Case& c : cases) {
        // Compared through dump(), so key order and the handling of repeated keys are checked as
        // they come out.
        const WebSocketIOMessage message = socketio::eventMessage(socketio::decodeFrame(c.text));
        EXPECT_EQ(message.event, c.event) << c.text;
        if (c.data) {
            ASSERT_TRUE(message.data.has_value()) << c.text;
            EXPECT_EQ(message.data->dump(), c.data) << c.text;
        } else {
            EXPECT_FALSE(message.data.has_value()) << c.text;
        }
    }
}

TEST(WebSocketIOTransceiver, SendAndReadWithoutLinkRaiseSocketExceptions) {
    WebSocketIOTransceiver link;
    EXPECT_FALSE(link.isConnected());
    try {
        link.sendData({"remoteControl::start", std::nullopt});
        FAIL() << "sent without a link";
    } catch (const SocketException& error) {
        // textForm puts the class name first, and the message names the method that refused.
        EXPECT_EQ(error.textForm(), "SocketException: Web socket io is not connected in Send Data");
    }
    try {
        (void)link.pollRead();
        FAIL() << "read without a link";
    } catch (const SocketException& error) {
        EXPECT_EQ(error.textForm(), "SocketException: Web socket io is not connected in pollRead");
    }
}

TEST(WebSocketIOTransceiver, OpenFailsAndLogsWhenTheLinkCannotBeSetUp) {
    // A token-like value; the log must never contain it, even when open fails.
    const std::string token = "tok-Zq81-never-logged";
    struct Case {
        const char* url;
        const char* caFile;
        const char* line;
    };
    // Plain http to a non-test host fails before any connection is made, and a missing extra CA
    // file fails the same way. Each logs exactly one error line naming the exception type and its
    // message.
    const std::vector<Case> cases{
        {"http://agent.example.net", "",
         "E WebSocketIOTransceiver : Unable to open Web Socket IO std::invalid_argument: "
         "Unencrypted Socket.IO link refused to agent.example.net"},
        {"https://127.0.0.1:9", "/nonexistent/ca.pem",
         "E WebSocketIOTransceiver : Unable to open Web Socket IO std::invalid_argument: "
         "No CA certificate in /nonexistent/ca.pem"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        WebSocketIOTransceiver link;
        link.setExtraCaFile(c.caFile);
        EXPECT_THROW(link.open("/agent", token, c.url), std::invalid_argument) << c.url;
        EXPECT_FALSE(link.isConnected()) << c.url;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.url;
        EXPECT_FALSE(log.contains(token));
    }
}

}  // namespace
}  // namespace qr
