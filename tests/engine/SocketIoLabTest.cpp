/*
 * Drives WebSocketIOTransceiver end to end against an AgentServer. The fixture starts each server
 * with the test certificate and opens one link per test on the hand-moved scheduler `time_`, then
 * gathers what the link delivers by polling it into `received_`. Each test takes the link through
 * one phase: the early start request, the event exchange, close, a failed connect, the heartbeat
 * or a forced disconnect. It then checks what the server recorded and which `onError` lines the
 * link logged. TearDown destroys the link before it scans the whole captured log, so any line the
 * link writes while shutting down is also checked for either token.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "device/engine/SocketException.hpp"
#include "device/engine/WebSocketIOTransceiver.hpp"
#include "support/AgentServer.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/Wait.hpp"

// The Socket.IO link against the real Socket.IO server (the remote-agent
// emulation in tests/peers), over wss on loopback with a certificate made for
// the test and trusted through the link's extra CA file. The link's deadlines
// run on a clock that the tests move by hand.

namespace qr {
namespace {

using test::AgentServer;
using test::waitUntil;

// The token the server accepts by default; TearDown fails the test if it shows up in any log line.
constexpr const char* token = "tok-7Hq2-secret-c0ffee";
// A token the server rejects, used for the authentication failure; TearDown also checks that it
// never reaches the log.
constexpr const char* wrongToken = "tok-WRONG-9zX-other";

// The scenes payload the server pushes before its start reply. Its keys come in the order 10, 2,
// 1, which is not sorted, and its arrays hold nulls, so comparing the dumped text checks that both
// survive the link unchanged.
constexpr const char* scenesStatus =
    R"({"10":{"sceneState":1,"dimmerValue":65535,"speedValue":6000,"saturationValue":0,)"
    R"("hueValue":0,"priorityValue":1,"colorValue":[65535,0,0],"extraColors":[100,null,5]},)"
    R"("2":{"sceneState":0,"dimmerValue":0,"speedValue":3000,"saturationValue":0,"hueValue":0,)"
    R"("priorityValue":0,"colorValue":[0,0,0],"extraColors":[]},)"
    R"("1":{"sceneState":2,"dimmerValue":32768,"speedValue":1020,"saturationValue":0,)"
    R"("hueValue":0,"priorityValue":0,"colorValue":[13107,0,65535],"extraColors":[null]}})";

std::string dataText(const WebSocketIOMessage& message) {
    return message.data ? message.data->dump() : "<none>";
}

class SocketIoLink : public ::testing::Test {
protected:
    void TearDown() override {
        // Destroying the link first means the lines it logs while closing are scanned as well.
        link_.reset();
        for (const std::string& line : log_.lines()) {
            EXPECT_EQ(line.find(token), std::string::npos) << line;
            EXPECT_EQ(line.find(wrongToken), std::string::npos) << line;
        }
    }

    std::unique_ptr<AgentServer> startServer(AgentServer::Options options = {}) {
        // Only an empty token is replaced, so a default Options{} gets the accepted token while a
        // caller can still set its own.
        if (options.token.empty()) {
            options.token = token;
        }
        options.certificate = &certificate_;
        return std::make_unique<AgentServer>(std::move(options));
    }

    // Assigning to `link_` destroys any earlier link before the new one opens. Passing false for
    // the certificate leaves the test CA untrusted, which is how the TLS failure is produced.
    WebSocketIOTransceiver& open(AgentServer& server, const std::string& withToken = token,
                                 bool trustTestCertificate = true) {
        link_ = std::make_unique<WebSocketIOTransceiver>(time_);
        if (trustTestCertificate) {
            link_->setExtraCaFile(certificate_.certFile());
        }
        link_->open(server.path(), withToken, server.url());
        return *link_;
    }

    bool waitEstablished() {
        return waitUntil([&] { return link_->isEstablished(); });
    }

    // Reads until `count` messages came or the link went away.
    std::vector<WebSocketIOMessage> read(std::size_t count, int timeoutMillis = 5000) {
        // Messages gather in `received_` across polls. If the wait times out or the link drops,
        // fewer than `count` come back, so callers assert the size.
        waitUntil(
            [&] {
                if (!link_->isConnected()) {
                    return true;
                }
                while (auto message = link_->pollRead()) {
                    received_.push_back(std::move(*message));
                }
                return received_.size() >= count;
            },
            timeoutMillis);
        std::vector<WebSocketIOMessage> out;
        // The swap empties `received_`, so the next call starts from nothing.
        out.swap(received_);
        return out;
    }

    std::vector<std::string> errorLines() const {
        std::vector<std::string> out;
        for (const std::string& line : log_.lines()) {
            // rfind with position 0 is a starts-with test on the link's error prefix.
            if (line.rfind("E WebSocketIOTransceiver : onError ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // A dropped link must refuse to send with this exact SocketException message rather than queue
    // the event.
    void expectNotConnected() {
        ASSERT_FALSE(link_->isConnected());
        try {
            link_->sendData({"remoteControl::setBlackout", Json::parse(R"({"state":true})")});
            FAIL() << "sent on a dropped link";
        } catch (const SocketException& error) {
            EXPECT_EQ(error.message(), "Web socket io is not connected in Send Data");
        }
    }

    test::LogCapture log_;
    // The link's deadlines (connect time-out, ping time-out) run on this clock, so they fire only
    // when a test advances it.
    test::ManualScheduler time_;
    test::TestCertificate certificate_;
    std::unique_ptr<WebSocketIOTransceiver> link_;
    // Buffer shared by the polling lambda in read().
    std::vector<WebSocketIOMessage> received_;
};

// What the program wrote to the agent must not reach it long after, when a
// dead network comes back: the link's TCP socket bounds how long its bytes
// may wait for an acknowledgement, as the controllers' links do.
TEST_F(SocketIoLink, TheLinkBoundsHowLongItsBytesWaitForAnAcknowledgement) {
    auto server = startServer();
    auto& link = open(*server);
    ASSERT_TRUE(waitEstablished());
    const int fd = link.tcpSocketDescriptor();
    ASSERT_GE(fd, 0);
    int millis = -1;
    socklen_t length = sizeof millis;
    // TCP_USER_TIMEOUT is read back in milliseconds; 5000 means unacknowledged bytes end the link
    // after 5 s.
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &millis, &length), 0);
    EXPECT_EQ(millis, 5000);
}

TEST_F(SocketIoLink, StartEmittedBeforeConnectArrivesAndEventsKeepOrderAndKeys) {
    auto server = startServer();
    WebSocketIOTransceiver& link = open(*server);
    // Emitted at once, as the cloud connector does: the server has not even
    // seen the WebSocket yet.
    link.sendData({"remoteControl::start", std::nullopt});
    // Right after open the link counts as connected but not established, and sendData accepts the
    // start event instead of throwing.
    EXPECT_TRUE(link.isConnected());
    EXPECT_FALSE(link.isEstablished());

    // With the server's default options it pushes status and scenes before it answers start, so
    // three messages arrive in that order.
    const auto messages = read(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].event, "remoteControl::on::status");
    EXPECT_EQ(dataText(messages[0]), R"({"blackout":false,"showUpdated":true})");
    EXPECT_EQ(messages[1].event, "remoteControl::on::scenesStatues");
    EXPECT_EQ(dataText(messages[1]), scenesStatus);
    std::vector<std::string> keys;
    // Walking items() in order shows that the object keeps the server's key order rather than
    // sorting it.
    for (const auto& item : messages[1].data->items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"10", "2", "1"}));
    EXPECT_EQ(messages[2].event, "remoteControl::start");
    // The start answer arrives as an array of its arguments: an error slot first (null here) and
    // then the result.
    EXPECT_EQ(dataText(messages[2]), R"([null,{"isStarted":true,"isAuthentificated":true}])");

    Json colour = Json::object();
    colour["sceneIndex"] = 1;
    colour["red"] = 65535;
    colour["green"] = 13107;
    colour["blue"] = 0;
    link.sendData({"remoteControl::setColor", colour});
    const std::string colourPacket =
        R"(42["remoteControl::setColor",{"sceneIndex":1,"red":65535,"green":13107,"blue":0}])";
    ASSERT_TRUE(server->waitForPacket(colourPacket));
    // The server saw the namespace CONNECT packet (type 40, carrying the token) before the start
    // event (42). This shows the early start was held until the connect was sent.
    EXPECT_EQ(server->packets(),
              (std::vector<std::string>{std::string(R"(40{"token":")") + token + R"("})",
                                        R"(42["remoteControl::start"])", colourPacket}));
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(SocketIoLink, StartRepliesCarryResultOrErrorAsTheArrayOfArguments) {
    struct Case {
        const char* mode;
        const char* reply;
    };
    // Each case pairs a server start mode with the exact argument array the link must report. A
    // failure fills the first slot and leaves the result null.
    const std::vector<Case> cases{
        {"ok", R"([null,{"isStarted":true,"isAuthentificated":true}])"},
        {"bad-credentials",
         R"([{"code":"E_WRB_JS_DEVICE_BAD_CREDS","statusCode":401,)"
         R"("name":"E_WRB_JS_DEVICE_BAD_CREDS","message":"Bad device credentials"},null])"},
    };
    for (const Case& c : cases) {
        // With pushBeforeStart off, the start answer is the only message, so read(1) gets it.
        auto server = startServer({.start = c.mode, .pushBeforeStart = false});
        WebSocketIOTransceiver& link = open(*server);
        link.sendData({"remoteControl::start", std::nullopt});
        const auto messages = read(1);
        ASSERT_EQ(messages.size(), 1u) << c.mode;
        EXPECT_EQ(messages[0].event, "remoteControl::start") << c.mode;
        EXPECT_EQ(dataText(messages[0]), c.reply) << c.mode;
        link_.reset();  // before its server goes
    }
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(SocketIoLink, AnswersAcksAndSkipsBinaryPackets) {
    auto server = startServer();
    open(*server);
    ASSERT_TRUE(waitEstablished());
    // The extras command makes the server emit a multi-argument event, an event that asks for an
    // acknowledgement, a binary event with an attachment, and a final plain event.
    server->command(Json::parse(R"({"cmd":"extras"})"));

    const auto messages = read(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].event, "test::on::multi");
    // Several event arguments are delivered as one JSON array.
    EXPECT_EQ(dataText(messages[0]), R"([1,"two",{"three":3}])");
    EXPECT_EQ(messages[1].event, "test::ask");
    EXPECT_EQ(dataText(messages[1]), R"({"question":42})");
    // The binary event and its attachment were passed over; the next event is whole.
    EXPECT_EQ(messages[2].event, "test::after");
    EXPECT_EQ(dataText(messages[2]), R"({"ok":true})");

    // The link answers the acknowledgement request itself, and the server records an ack with no
    // arguments.
    const auto ack =
        server->waitForRecord([](const Json& record) { return record.value("kind", "") == "ack"; });
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ((*ack)["args"].dump(), "[]");
    EXPECT_TRUE(
        log_.contains("I WebSocketIOTransceiver : Ignoring binary Socket.IO event "
                      "test::binary"));
    EXPECT_TRUE(link_->isEstablished());
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(SocketIoLink, CloseSendsWhatWasQueuedThenLeavesTheNamespace) {
    auto server = startServer();
    WebSocketIOTransceiver& link = open(*server);
    ASSERT_TRUE(waitEstablished());
    // The event is queued and close follows at once: close must still send it, then send the
    // namespace disconnect packet 41 last.
    link.sendData({"controller::close", std::nullopt});
    link.close();
    expectNotConnected();

    const auto left = server->waitForRecord(
        [](const Json& record) { return record.value("kind", "") == "disconnect"; });
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ((*left)["reason"], "client namespace disconnect");
    const auto packets = server->packets();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[packets.size() - 2], R"(42["controller::close"])");
    EXPECT_EQ(packets.back(), "41");
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(SocketIoLink, FailedConnectReportsOneErrorAndDropsTheLink) {
    struct Case {
        const char* name;
        AgentServer::Options server;
        const char* clientToken;
        bool trusted;
        const char* error;  // start of the error line after "onError "
        int timeoutMillis;  // the client gives up after this long; 0: the server refuses
    };
    const std::vector<Case> cases{
        // The server echoes the token it was given; the line must not.
        {"wrong token",
         {},
         wrongToken,
         true,
         "Connect error: Authentication failed for token ***",
         0},
        {"no token", {}, "", true, "Connect error: Authentication failed for token ", 0},
        {"untrusted certificate", {}, token, false, "TLS error: ", 0},
        {"no CONNECT reply",
         {.connect = "silent"},
         token,
         true,
         "Connect timed out after 2000 ms",
         2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startServer(c.server);
        // `log_` collects lines across cases, so the count is taken before each case.
        const std::size_t before = errorLines().size();
        open(*server, c.clientToken, c.trusted);
        // The start request is queued before the connect fails; the packet check at the end shows
        // it is dropped rather than sent.
        link_->sendData({"remoteControl::start", std::nullopt});
        if (c.timeoutMillis > 0) {
            // The client's CONNECT reached the silent server.
            ASSERT_TRUE(server->waitForRecord([](const Json& r) {
                return r.value("kind", "") == "packet" && r.value("data", "").rfind("40", 0) == 0;
            }));
            // For 2000 ms the clock moves to 1999 ms, the deadline must not have fired yet, and
            // the last millisecond then ends the connect.
            time_.advance(c.timeoutMillis - 1);
            QCoreApplication::processEvents();
            EXPECT_TRUE(link_->isConnected()) << "not given up before its time";
            time_.advance(1);
        }
        ASSERT_TRUE(waitUntil([&] { return !link_->isConnected(); }));
        expectNotConnected();
        // Nothing further is reported, whatever time passes.
        time_.advance(60'000);
        QCoreApplication::processEvents();
        const auto lines = errorLines();
        // Each failure adds exactly one error line, even after a minute more on the link's clock.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(
            lines.back().rfind(std::string("E WebSocketIOTransceiver : onError ") + c.error, 0), 0u)
            << lines.back();
        // The start request never reached a refused or silent server.
        for (const std::string& packet : server->packets()) {
            EXPECT_EQ(packet.find("remoteControl::start"), std::string::npos);
        }
    }
}

TEST_F(SocketIoLink, ShortHeartbeatKeepsTheLinkUpUntilPingsStop) {
    auto server = startServer({.pingIntervalMillis = 300, .pingTimeoutMillis = 200});
    open(*server);
    ASSERT_TRUE(waitEstablished());
    // Each ping gives the link another 500 ms: after five of them, 2 s have
    // passed on the link's clock and it is still up.
    for (std::size_t pongs = server->countOf("pong") + 1, n = 0; n < 5; ++pongs, ++n) {
        ASSERT_TRUE(waitUntil([&] { return server->countOf("pong") >= pongs; }));
        time_.advance(400);
        QCoreApplication::processEvents();
        ASSERT_TRUE(link_->isEstablished()) << "after ping " << n + 1;
    }
    EXPECT_TRUE(errorLines().empty());

    // With the server paused no ping comes, so advancing the full 500 ms passes the deadline and
    // the link drops with a ping time-out.
    server->pause();
    time_.advance(500);
    ASSERT_TRUE(waitUntil([&] { return !link_->isConnected(); }));
    server->resume();
    // The whole test logged exactly one error, and it is this one.
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines().front(), "E WebSocketIOTransceiver : onError Ping timeout");
}

TEST_F(SocketIoLink, ServerForceDisconnectDropsTheLink) {
    auto server = startServer();
    open(*server);
    ASSERT_TRUE(waitEstablished());
    // The server drops the client itself; the link must report it once and stop accepting sends.
    server->command(Json::parse(R"({"cmd":"disconnect"})"));
    ASSERT_TRUE(waitUntil([&] { return !link_->isConnected(); }));
    expectNotConnected();
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines().front(),
              "E WebSocketIOTransceiver : onError Disconnected by the server");
    // Polling a dropped link throws instead of returning no message.
    EXPECT_THROW((void)link_->pollRead(), SocketException);
}

}  // namespace
}  // namespace qr
