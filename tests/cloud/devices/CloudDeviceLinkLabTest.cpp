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

    // Signed in from the stored tokens, the site list read, and the agent
    // linked to the engine; the account's sign-outs reach the agent as the
    // navigation shell hands them on. The cloud device of the list.
    DevicePtr signedInAndLinked() {
        signInFromStoredTokens();
        scriptReply(
            server, "summary", 200,
            summaryJson({siteJson("s-1", "Stage", {{}, {.uid = R"("d-7")", .typeName = "X"}})}));
        const auto sites = fetchSites(*agent);
        if (!sites || sites->empty() || sites->at(0).devices.size() != 1) {
            ADD_FAILURE() << "no cloud device listed";
            return nullptr;
        }
        agent->onAccessState = [this](UserAccessState state) {
            states.push_back(state);
            if (state == UserAccessState::loggedOut && remote) {
                remote->cloudSignInEnded();
            }
        };
        linkEngine();
        return sites->at(0).devices[0];
    }

    // Signed in from the stored tokens, without a window.
    void signInFromStoredTokens() {
        storeUser();
        server.addToken(seedAccess, seedRefresh);
        bool restored = false;
        agent->restoreSession([&] { restored = true; });
        EXPECT_TRUE(waitUntil([&] { return restored; }));
        EXPECT_TRUE(agent->loggedIn());
    }

    // The agent and its engine, which trusts the test agent's certificate.
    void linkEngine() {
        remote = std::make_unique<ControllerRemoteAgent>(notifiers, [this](WorkerPort mainPort) {
            auto worker = EngineWorker::spawn(std::move(mainPort), engineTime);
            engine = worker.get();
            return worker;
        });
        remote->setRemoteAccessProvider(agent.get());
        remote->start();
        EXPECT_TRUE(waitUntil([&] { return remote->isLinked(); }));
        ASSERT_NE(engine, nullptr);
        const std::string ca = certificate.certFile();
        engine->inspect([&](RemoteAgentProcessor& p) { p.webSocket().setExtraCaFile(ca); });
    }

    // The engine's state and whether its link to an agent is open.
    std::pair<ProcessorState, bool> engineLink() {
        std::pair<ProcessorState, bool> out{ProcessorState::shutdown, false};
        engine->inspect([&](RemoteAgentProcessor& p) {
            out = {p.state(), p.webSocket().isConnected()};
        });
        return out;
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

    ASSERT_NO_FATAL_FAILURE(signInFromStoredTokens());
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

    ASSERT_NO_FATAL_FAILURE(linkEngine());
    ASSERT_TRUE(remote->isLinked());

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

// Sign Out while a cloud device connects, at the two moments a user can
// meet: while its remote-access lookup is under way (the reply comes back
// after the sign-out, good as ever), and while the engine's link to its agent
// hands shake (the agent stalls, then goes on). Either way the connect ends:
// the device never becomes current, and no request of it reaches the agent.
TEST_F(CloudDeviceLink, ASignOutEndsACloudConnectUnderWay) {
    enum class Moment { lookup, handshake };
    struct Case {
        const char* what;
        Moment moment;
        const char* logged;
    };
    const Case cases[] = {
        {"the remote-access reply held past the sign-out", Moment::lookup,
         "I ControllerRemoteAgent : The sign-in ended while the remote access of Roof was "
         "looked up: it is not connected"},
        {"the link's handshake held past the sign-out", Moment::handshake,
         "I ControllerRemoteAgent : The sign-in ended while Roof was connecting: the connect is "
         "ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AgentServer::Options options;
        options.token = kLinkToken;
        options.certificate = &certificate;
        options.pushBeforeStart = false;
        options.zones = R"([{"name":"Stage","index":0,"scenes":[{"name":"Intro","index":1}]}])";
        AgentServer agentServer(options);
        const DevicePtr roof = signedInAndLinked();
        ASSERT_NE(roof, nullptr);
        ASSERT_NE(engine, nullptr);
        std::vector<Event> events;
        Subscription watch = notifiers.statusEvent.addListener(
            [&] { events.push_back(notifiers.statusEvent.value()); });
        bool everCurrent = false;
        Subscription current = notifiers.currentDevice.addListener(
            [&] { everCurrent = everCurrent || notifiers.currentDevice.value() != nullptr; });

        scriptReply(server, "instance", 200,
                    instanceJson({.domain = R"("127.0.0.1")",
                                  .port = portOf(agentServer.url()),
                                  .path = agentServer.path(),
                                  .uid = "d-2",
                                  .token = kLinkToken}));
        // The revoke as a slow network holds it: the sign-out does not wait.
        server.hold("signout");
        if (c.moment == Moment::lookup) {
            server.hold("instance");
        } else {
            agentServer.pause();
        }
        std::optional<bool> posted;
        remote->connectCloudDevice(*roof, [&](bool p) { posted = p; });
        if (c.moment == Moment::lookup) {
            ASSERT_TRUE(server.waitForHeld());
        } else {
            ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }, 20000));
            ASSERT_TRUE(*posted);
            ASSERT_TRUE(waitUntil([&] {
                return engineLink() == std::pair{ProcessorState{ProcessorState::connecting}, true};
            })) << "the link was never opened";
        }

        bool signedOut = false;
        agent->signOut({.revoke = true, .clearWebViewCache = false}, [&] { signedOut = true; });
        ASSERT_TRUE(waitUntil([&] { return signedOut; }));
        ASSERT_FALSE(agent->loggedIn());

        if (c.moment == Moment::lookup) {
            server.release("instance");
            ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }, 20000));
            EXPECT_FALSE(*posted) << "the connect went out after the sign-out";
            EXPECT_EQ(server.requests("instance").size(), 1u) << "answered";
        } else {
            ASSERT_TRUE(waitUntil([&] {
                return engineLink().first != ProcessorState::connecting || everCurrent;
            })) << "the sign-out left the handshake under way";
            agentServer.resume();
        }
        // Ended in the engine: nothing of the device's is left to complete.
        ASSERT_TRUE(waitUntil([&] {
            return engineLink() == std::pair{ProcessorState{ProcessorState::disconnected}, false} ||
                   everCurrent;
        }));
        EXPECT_FALSE(everCurrent) << "the device became current after the sign-out";
        EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
        EXPECT_EQ(remote->device(), nullptr);
        EXPECT_EQ(std::count(events.begin(), events.end(), Event::deviceConnected), 0);
        // Nothing for the device can be sent, and nothing was.
        remote->sendAction(ZoneScene{.name = "Intro", .sceneIndex = 1, .zoneIndex = 0, .state = {}},
                           TriggerCommand::sceneOn, std::nullopt, {});
        for (const std::string& packet : agentServer.packets()) {
            ADD_FAILURE() << "the agent received " << packet;
        }
        EXPECT_EQ(agentServer.countOf("connected"), 0u);
        EXPECT_EQ(linesWith(c.logged).size(), 1u);

        server.release("signout");
        remote.reset();
        engine = nullptr;
    }
}

}  // namespace
}  // namespace qr::test
