/*
 * Engine lab tests for the cloud link, each run against a TLS AgentServer peer through posted
 * worker messages. The fixture switches to manual time and starts the peer with a chosen answer to
 * remoteControl::start. It also gives the worker's web socket the test certificate as an extra CA,
 * then posts a connect message for a remote device. Tests check the order of events on the main
 * side, the packets the peer received and the processor state. Each test also checks that the
 * token never appears in the log.
 */
#include "device/remote/RemoteEvents.hpp"
#include "device/remote/RemoteRequests.hpp"
#include "engine/EngineFixture.hpp"
#include "support/AgentServer.hpp"

namespace qr {
namespace {

using namespace qr::test;

const std::string kToken = "tok-7Hs9-secret";

// The engine's deadlines (the link's connect time-out, the wait for the start
// reply) run on a clock that only the tests move, so a slow handshake on a
// busy machine fails nothing.
class CloudLink : public EngineLab {
protected:
    CloudLink() { useManualTime(); }

    // Made before any server starts; the server and the worker both read its certificate file.
    TestCertificate certificate;

    // The CA file is set on the worker's web socket before connectCloud, because the peer's
    // certificate is self-signed.
    std::unique_ptr<AgentServer> startServer(std::string start = "ok") {
        AgentServer::Options options;
        options.token = kToken;
        options.certificate = &certificate;
        options.start = std::move(start);
        auto server = std::make_unique<AgentServer>(options);
        const std::string ca = certificate.certFile();
        worker->inspect([&](RemoteAgentProcessor& p) { p.webSocket().setExtraCaFile(ca); });
        return server;
    }

    std::unique_ptr<Device> cloudDevice() {
        return DeviceCreator::createDevice(DeviceIdentifier::mero2A, 12, "Roof", 9001, {},
                                           {.port = 443, .remote = true, .remoteId = "dev-9001"});
    }

    // The link target comes from server.url() and server.path(), and the token is passed
    // alongside.
    void connectCloud(AgentServer& server) {
        auto device = cloudDevice();
        post<ConnectRemoteWorkerMessage>(*device, server.url(), server.path(), kToken);
    }

    // The kinds of what reached the main side, events by name, remote events
    // by their class, in order.
    std::vector<std::string> timeline() const {
        std::vector<std::string> out;
        for (const auto& m : received) {
            if (const auto* e = dynamic_cast<const EventWorkerMessage*>(m.get())) {
                out.push_back(e->event.text());
            } else if (const auto* r = dynamic_cast<const RemoteEventWorkerMessage*>(m.get())) {
                // typeid names depend on the implementation, but the tests compare them only with
                // typeid of the same classes, so they match.
                out.push_back(typeid(*r->event).name());
            }
        }
        return out;
    }

    void expectNoTokenInTheLog() {
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        }
    }
};

TEST_F(CloudLink, StartReplyConnectsAndEarlierEventsComeAgainAfterwards) {
    auto server = startServer();
    connectCloud(*server);
    ASSERT_TRUE(waitForEvent(Event::deviceConnected));
    const std::string status = typeid(RemoteStatusEvent).name();
    const std::string start = typeid(RemoteStartReply).name();
    // The re-posted events follow the connected event: as many as came between
    // the connecting event and the start reply.
    auto repostedAll = [&] {
        const auto seen = timeline();
        const auto connected = std::find(seen.begin(), seen.end(), "Event.deviceConnected");
        const auto startReply = std::find(seen.begin(), seen.end(), start);
        return connected != seen.end() && startReply < connected &&
               seen.end() - connected - 1 >= startReply - seen.begin() - 1;
    };
    ASSERT_TRUE(waitUntil(repostedAll));
    // Lets any surplus events arrive, so the exact size check below would catch extra re-posts.
    settle();
    const auto seen = timeline();
    const auto connected = std::find(seen.begin(), seen.end(), "Event.deviceConnected");
    ASSERT_NE(connected, seen.end());
    const std::vector<std::string> before(seen.begin(), connected);
    const std::vector<std::string> after(connected + 1, seen.end());
    ASSERT_GE(before.size(), 4U);
    EXPECT_EQ(before.front(), "Event.deviceConnecting");
    EXPECT_EQ(before[1], status);
    EXPECT_EQ(before.back(), start);
    // after must equal before without its first entry (connecting) and its last (the start reply).
    ASSERT_EQ(after.size(), before.size() - 2) << "the pre-start events, once more, in order";
    EXPECT_EQ(std::vector<std::string>(before.begin() + 1, before.end() - 1), after);
    EXPECT_EQ(state(), ProcessorState::connected);

    // The start emit went out before the CONNECT reply was in, without argument.
    EXPECT_TRUE(server->waitForPacket(R"(42["remoteControl::start"])"));

    // Requests go out as emits while connected; a disconnect says goodbye first.
    post<RemoteRequestWorkerMessage>(std::make_shared<SimpleRequest>(ControlEvent::controllerPing));
    EXPECT_TRUE(server->waitForPacket(R"(42["controller::ping"])"));
    post<DisconnectWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    EXPECT_TRUE(server->waitForPacket(R"(42["controller::close"])"));
    expectNoTokenInTheLog();
}

TEST_F(CloudLink, BadCredentialsAreAPasswordRefusal) {
    auto server = startServer("bad-credentials");
    connectCloud(*server);
    ASSERT_TRUE(waitForEvent(Event::responseStatusInvalidLoginPassword));
    EXPECT_NE(eventMessages().back()->device, nullptr);
    EXPECT_EQ(state(), ProcessorState::disconnected);
    EXPECT_TRUE(
        server->waitForRecord([](const Json& r) { return r.value("kind", "") == "disconnect"; }));
    expectNoTokenInTheLog();
}

TEST_F(CloudLink, NoStartReplyTimesOut) {
    auto server = startServer("none");
    connectCloud(*server);
    ASSERT_TRUE(waitForEvent(Event::deviceConnecting));
    ASSERT_TRUE(server->waitForPacket(R"(42["remoteControl::start"])"));
    settle();
    // On the manual clock, 9990 ms still leaves the link connecting. The next 10 ms reach the 10
    // second deadline for the start reply.
    advance(9990);
    EXPECT_EQ(state(), ProcessorState::connecting) << "still waiting for the start reply";
    advance(10);
    ASSERT_TRUE(waitForEvent(Event::errorTimeout));
    EXPECT_EQ(eventMessages().back()->message, "Timed out waiting for remote start");
    EXPECT_EQ(state(), ProcessorState::disconnected);
    expectNoTokenInTheLog();
}

TEST_F(CloudLink, ServerDroppingTheLinkDisconnectsWithoutAnError) {
    auto server = startServer();
    connectCloud(*server);
    ASSERT_TRUE(waitForEvent(Event::deviceConnected));
    // Cleared so that events() shows only what follows the drop.
    received.clear();
    // Tells the peer to drop the link from its side.
    server->command(Json{{"cmd", "disconnect"}});
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    EXPECT_EQ(events(), std::vector<std::string>{"Event.deviceDisconnected"});
    EXPECT_TRUE(
        log.contains("E RemoteAgentProcessor : Error in main loop SocketException: Web "
                     "Socket IO connection has dropped"));
    expectNoTokenInTheLog();
}

}  // namespace
}  // namespace qr
