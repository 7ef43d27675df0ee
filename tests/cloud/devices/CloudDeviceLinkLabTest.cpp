#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/devices/CloudDevicesSupport.hpp"
#include "core/AppStateNotifiers.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceClasses.hpp"
#include "support/AgentServer.hpp"
#include "support/CloudTestSupport.hpp"
#include "support/ManualScheduler.hpp"

namespace qr::test {
namespace {

const std::string kLinkToken = "device-link-token";

// The port of "https://127.0.0.1:<port>".
int portOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind(':') + 1));
}

// The whole way to a cloud device: the account signs in with the stored
// tokens, lists its sites and looks up the device's remote access at the cloud
// test server; the controller agent hands the connect request to the real
// engine worker, which opens the Socket.IO link to the test agent.
class CloudDeviceLink : public CloudServerTest {
protected:
    TestCertificate certificate;
    AppStateNotifiers notifiers;
    // The engine's deadlines (the link's connect time-out among them) wait
    // for this clock, so a slow handshake on a busy machine is no failure.
    ManualScheduler engineTime;
    EngineWorker* engine = nullptr;
    std::unique_ptr<ControllerRemoteAgent> remote;

    void TearDown() override {
        remote.reset();
        CloudServerTest::TearDown();
    }
};

TEST_F(CloudDeviceLink, StoredTokensToAConnectedCloudDevice) {
    AgentServer::Options options;
    options.token = kLinkToken;
    options.certificate = &certificate;
    // The events an agent may push before its start reply reach the program
    // again once the device is connected, and the default ones say the show
    // was updated, upon which the program drops the device at once: it would
    // be connected for an instant only.
    options.pushBeforeStart = false;
    AgentServer agentServer(options);
    std::vector<Event> events;
    Subscription watch =
        notifiers.statusEvent.addListener([&] { events.push_back(notifiers.statusEvent.value()); });

    // Signed in from the stored tokens, without a window.
    storeUser();
    server.addToken(seedAccess, seedRefresh);
    bool restored = false;
    agent->restoreSession([&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }));
    ASSERT_TRUE(agent->loggedIn());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), UserAccessState::loggedIn);

    // The site list.
    scriptReply(server, "summary", 200,
                summaryJson({siteJson("s-1", "Stage", {{}, {.uid = R"("d-7")", .typeName = "X"}}),
                             siteJson("s-2", "Empty", {})}));
    const auto sites = fetchSites(*agent);
    ASSERT_TRUE(sites.has_value());
    ASSERT_EQ(sites->size(), 2u);
    ASSERT_EQ(sites->at(0).devices.size(), 1u);
    EXPECT_TRUE(sites->at(1).devices.empty());
    const DevicePtr roof = sites->at(0).devices[0];
    const auto summaryCalls = server.requests("summary");
    ASSERT_EQ(summaryCalls.size(), 1u);
    EXPECT_EQ(headerOf(summaryCalls[0], "authorization"), std::string("Bearer ") + seedAccess);

    // The engine, trusting the test agent's certificate.
    remote = std::make_unique<ControllerRemoteAgent>(notifiers, [this](WorkerPort mainPort) {
        auto worker = EngineWorker::spawn(std::move(mainPort), engineTime);
        engine = worker.get();
        return worker;
    });
    remote->setRemoteAccessProvider(agent.get());
    remote->start();
    ASSERT_TRUE(waitUntil([&] { return remote->isLinked(); }));
    ASSERT_NE(engine, nullptr);
    const std::string ca = certificate.certFile();
    engine->inspect([&](RemoteAgentProcessor& p) { p.webSocket().setExtraCaFile(ca); });

    // The remote-access record points at the test agent.
    scriptReply(server, "instance", 200,
                instanceJson({.domain = R"("127.0.0.1")",
                              .port = portOf(agentServer.url()),
                              .path = agentServer.path(),
                              .uid = "d-2",
                              .token = kLinkToken}));
    std::optional<bool> posted;
    remote->connectCloudDevice(*roof, [&](bool p) { posted = p; });
    ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }, 20000));
    EXPECT_TRUE(*posted);
    const auto instanceCalls = server.requests("instance");
    ASSERT_EQ(instanceCalls.size(), 1u);
    EXPECT_EQ(text(instanceCalls[0].value(QLatin1String("path"))), "/core/V2/Devices/d-2/PLD");
    EXPECT_EQ(headerOf(instanceCalls[0], "authorization"), std::string("Bearer ") + seedAccess);

    ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() != nullptr; }));
    EXPECT_EQ(notifiers.statusEvent.value(), Event::deviceConnected);
    EXPECT_TRUE(remote->isRemoteDevice());
    const auto* connected =
        dynamic_cast<const CloudTalvo11Device*>(notifiers.currentDevice.value().get());
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->remoteId(), "d-2");
    EXPECT_EQ(connected->name(), "Roof");
    EXPECT_TRUE(agentServer.waitForRecord([](const Json& r) {
        return r.value("kind", "") == "connected";
    })) << "the agent took the record's token";
    EXPECT_EQ(agentServer.countOf("refused"), 0u);
    EXPECT_TRUE(agentServer.waitForPacket(R"(42["remoteControl::start"])"));

    const auto disconnects = [&] {
        return std::count(events.begin(), events.end(), Event::deviceDisconnected);
    };
    EXPECT_EQ(disconnects(), 0) << "the device stays connected";

    remote->disconnect(DisconnectCause::asked);
    ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() == nullptr; }));
    EXPECT_EQ(disconnects(), 1);
}

}  // namespace
}  // namespace qr::test
