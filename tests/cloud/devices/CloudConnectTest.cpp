/*
 * Tests how ControllerRemoteAgent connects cloud devices against the scripted server of
 * CloudServerTest. The fixture starts the agent with a factory that keeps the worker's end of the
 * port instead of making an engine. It then links the agent to a capture port that records every
 * message the agent posts, and signs in with the cloud account as the remote-access provider.
 * Tests ask for connects, script or hold server replies, and post engine events into agentPort as
 * the worker would. They then check the posted message texts, popups, server routes and log lines.
 * Much of it concerns sign-out: a connect asked for under an ended sign-in must never make its
 * device current, and it must be disconnected exactly once.
 */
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
#include "device/engine/WorkerPort.hpp"
#include "support/CloudTestSupport.hpp"

namespace qr::test {
namespace {

// Put into the capture port behind the agent's posts: once it has arrived,
// everything the agent posted before it has too.
class Marker final : public WorkerMessage {
public:
    // postedTexts drops markers by their type, not by this text.
    std::string text() const override { return "marker"; }
};

// The controller agent linked to a capture port in place of the worker, with
// the signed-in cloud account as its remote-access provider.
class CloudConnect : public CloudServerTest {
protected:
    // What the agent reports to; the tests read popups, the current device, zones, status events
    // and disconnect counts from it.
    AppStateNotifiers notifiers;
    // Filled from the event loop by capture. Tests clear it so that they count only their own
    // posts.
    std::vector<WorkerMessagePtr> posted;
    ReceivePort capture{[this](const WorkerMessagePtr& m) { posted.push_back(m); }};
    // The agent's main port as handed to the factory; posts into it reach the agent as though they
    // came from the worker.
    WorkerPort agentPort;
    std::unique_ptr<ControllerRemoteAgent> remote;

    void SetUp() override {
        CloudServerTest::SetUp();
        // The factory makes no worker and only keeps the port, so nothing but the test answers the
        // agent.
        remote = std::make_unique<ControllerRemoteAgent>(notifiers, [this](WorkerPort mainPort) {
            agentPort = std::move(mainPort);
            return std::unique_ptr<EngineWorker>();
        });
        remote->start();
        // Holds only if start called the factory before returning.
        ASSERT_TRUE(agentPort.isOpen());
        // Hands the agent the capture's send port as a worker would hand its own, which links the
        // two.
        agentPort.post(std::make_shared<PortWorkerMessage>(capture.sendPort()));
        // Linking selects the controllers and starts polling.
        ASSERT_TRUE(waitUntil([&] { return remote->isLinked() && posted.size() == 2; }));
        posted.clear();
        remote->setRemoteAccessProvider(agent.get());
        signIn();
    }

    void TearDown() override {
        // The agent goes first, while the base's server, account and log still exist.
        remote.reset();
        CloudServerTest::TearDown();
    }

    // What the agent has posted, once everything before now has arrived.
    std::vector<std::string> postedTexts() {
        // The marker goes through the same port after the agent's posts. Since the port delivers
        // in order, once the marker is last everything posted before it has arrived.
        capture.sendPort().post(std::make_shared<Marker>());
        EXPECT_TRUE(waitUntil([&] {
            return !posted.empty() && dynamic_cast<const Marker*>(posted.back().get()) != nullptr;
        }));
        std::vector<std::string> out;
        for (const auto& m : posted) {
            // Markers from earlier calls stay in posted, so every call skips all of them.
            if (dynamic_cast<const Marker*>(m.get()) == nullptr) {
                out.push_back(m->text());
            }
        }
        return out;
    }

    // Returns std::nullopt if no answer comes within 20 seconds. Otherwise the value tells whether
    // a connect message was posted.
    std::optional<bool> connect(const Device& device) {
        std::optional<bool> out;
        remote->connectCloudDevice(device, [&](bool wasPosted) { out = wasPosted; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 20000)) << "no answer";
        return out;
    }

    // Signs out as the settings page does; the account's report reaches the
    // agent as the navigation shell hands it on.
    void signOut() {
        // Replaces the account's access-state callback. It records each state and, on loggedOut,
        // tells the agent that the cloud sign-in ended, as the shell would.
        agent->onAccessState = [this](UserAccessState state) {
            states.push_back(state);
            if (state == UserAccessState::loggedOut) {
                remote->cloudSignInEnded();
            }
        };
        bool finished = false;
        // Neither a revoke nor a web view cache clear is asked for.
        agent->signOut({.revoke = false, .clearWebViewCache = false}, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }

    // The engine's report that `device` is connected, as the worker posts it.
    void reportConnected(const Device& device) {
        // The event carries the device's address, so the device must outlive the agent's handling
        // of it.
        agentPort.post(std::make_shared<EventWorkerMessage>(Event::deviceConnected, &device));
    }

    // Counts among everything posted since the last clear, identified by the text prefix.
    std::size_t postedDisconnects() {
        const std::vector<std::string> texts = postedTexts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(),
            [](const std::string& t) { return t.starts_with("DisconnectWorkerMessage"); }));
    }

    void connectWithPassword(const Device& device, const std::string& password) {
        bool finished = false;
        remote->connectCloudDeviceWithPassword(device, password, [&] { finished = true; });
        EXPECT_TRUE(waitUntil([&] { return finished; }, 20000)) << "did not finish";
    }
};

// The start of the connect message's text for the fixture's roof device. Tests append the URL, the
// path and the closing parenthesis, and the token never appears in it.
const std::string roofText = "ConnectRemoteWorkerMessage(mero2A : Roof @ 10.20.30.40";

TEST_F(CloudConnect, UsableRecordPostsItsAddressPathAndToken) {
    const auto device = roofDevice();

    // true means a ConnectRemoteWorkerMessage was posted.
    EXPECT_EQ(connect(*device), true);

    // The port delivers from the event loop: wait for what was posted.
    ASSERT_EQ(postedTexts().size(), 1u);
    ASSERT_FALSE(posted.empty());
    const auto* message = dynamic_cast<const ConnectRemoteWorkerMessage*>(posted[0].get());
    ASSERT_NE(message, nullptr);
    // The wss scheme with the record's domain and port.
    EXPECT_EQ(message->url, "wss://agent.example.test:443");
    EXPECT_EQ(message->path, "/agent/socket.io");
    EXPECT_EQ(message->token, "device-link-token");
    const auto* cloud = dynamic_cast<const CloudDevice*>(message->device.get());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->remoteId(), "d-2");
    EXPECT_EQ(cloud->name(), "Roof");
    // Exactly one lookup was made, at the device's PLD path, with seedAccess.
    expectOneInstanceCall(server, "/core/V2/Devices/d-2/PLD", seedAccess);
}

TEST_F(CloudConnect, RecordUnderAnErrorStatusStillConnectsAndKeepsItsTokenOutOfTheLog) {
    // The body decides; the status line logs the body without the token (the
    // fixture's end checks every line for it).
    scriptReply(server, "instance", 500, instanceJson({}));

    EXPECT_EQ(connect(*roofDevice()), true);

    // The error status is logged once, and its line leaves out the token.
    ASSERT_EQ(linesWith("Status code not ok :500").size(), 1u);
    EXPECT_EQ(postedTexts(), std::vector<std::string>{roofText + ", wss://agent.example.test:443, "
                                                                 "/agent/socket.io)"});
}

TEST_F(CloudConnect, RecordThatCannotBeUsedPostsNothing) {
    scriptReply(server, "instance", 200, instanceJson({.canBeUsed = false}));
    const auto device = roofDevice();

    // The record was fetched once, nothing was posted, and the refusal is logged at info level.
    EXPECT_EQ(connect(*device), false);

    EXPECT_EQ(server.requests("instance").size(), 1u);
    EXPECT_TRUE(postedTexts().empty());
    EXPECT_TRUE(log.contains("I ControllerRemoteAgent : The cloud says Roof cannot be used now"));
}

TEST_F(CloudConnect, RecordWithoutAValidAddressPostsNothing) {
    struct Case {
        std::string domain;  // JSON
        int port;
    };
    // Each row is rejected: ports 0, 65536 and -1, an empty host, a host carrying its own port, a
    // user part, a path, a space, and a host in hexadecimal form.
    const std::vector<Case> cases{
        {R"("agent.example.test")", 0},
        {R"("agent.example.test")", 65536},
        {R"("agent.example.test")", -1},
        {R"("")", 443},
        {R"("agent.example.test:8443")", 443},
        {R"("user@agent.example.test")", 443},
        {R"("agent.example.test/other")", 443},
        {R"("agent example.test")", 443},
        {R"("0x7f.0.0.1")", 443},
    };
    const auto device = roofDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain + " " + std::to_string(c.port));
        // Each row scripts the next instance reply.
        scriptReply(server, "instance", 200, instanceJson({.domain = c.domain, .port = c.port}));
        EXPECT_EQ(connect(*device), false);
        // The error line names the port but not the domain.
        EXPECT_TRUE(
            log.contains("E ControllerRemoteAgent : The remote access of Roof names no "
                         "valid address (port " +
                         std::to_string(c.port) + ")"));
    }
    // One lookup per row: each address is judged only after the record arrives.
    EXPECT_EQ(server.requests("instance").size(), cases.size());
    EXPECT_TRUE(postedTexts().empty());
}

TEST_F(CloudConnect, LookupThatGivesNothingPostsNothing) {
    struct Case {
        int status;
        std::string body;
    };
    // Under status 500, an envelope with null data; under status 200, a body that is not JSON.
    const std::vector<Case> cases{
        {500, R"({"$metadata":null,"data":null,"errors":[]})"},
        {200, "not json"},
    };
    const auto device = roofDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        scriptReply(server, "instance", c.status, c.body);
        EXPECT_EQ(connect(*device), false);
    }
    EXPECT_TRUE(postedTexts().empty());
}

TEST_F(CloudConnect, DeviceWithoutRemoteIdOrAccountAsksNothing) {
    // Without a remote id the agent has nothing to look up, so no cloud request is made.
    const auto local = DeviceCreator::createDevice(DeviceIdentifier::mero2A, 10203, "Roof", 9001,
                                                   Ipv4Address(10, 20, 30, 40), {.port = 7000});
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(connect(*local), false);
    // A password connect for a local device does nothing and shows no popup.
    connectWithPassword(*local, "pw-1");
    EXPECT_EQ(notifiers.popupMessage.count().value(), 0) << "nothing to refuse";

    // Without a provider, even the cloud device is answered with false.
    remote->setRemoteAccessProvider(nullptr);
    EXPECT_EQ(connect(*roofDevice()), false);
    // Without an account no password can be stored: as refused.
    connectWithPassword(*roofDevice(), "pw-1");
    ASSERT_EQ(notifiers.popupMessage.count().value(), 1);
    EXPECT_EQ(notifiers.popupMessage.value()->title, "Authentication error");

    // The ping reaches the server after anything sent before it, so a route list holding only
    // "ping" proves that no other request was made.
    ping();
    EXPECT_EQ(routes(), std::vector<std::string>{"ping"});
    EXPECT_TRUE(postedTexts().empty());
}

TEST_F(CloudConnect, RefusedPasswordShowsAnAuthenticationError) {
    // The device route answers with status 204, which counts as a refused password here.
    server.script("device", R"([{"status":204}])");
    const auto device = roofDevice();

    connectWithPassword(*device, "pw-1");

    ASSERT_EQ(notifiers.popupMessage.count().value(), 1);
    const auto& popup = notifiers.popupMessage.value();
    ASSERT_TRUE(popup.has_value());
    EXPECT_EQ(popup->title, "Authentication error");
    EXPECT_EQ(popup->text, "Please try again.");
    EXPECT_FALSE(static_cast<bool>(popup->action));
    ping();
    // No instance lookup follows the refusal.
    EXPECT_EQ(routes(), (std::vector<std::string>{"device", "ping"}));
    EXPECT_TRUE(postedTexts().empty());
}

TEST_F(CloudConnect, AcceptedPasswordConnects) {
    const auto device = roofDevice();

    // The space and the plus check the form encoding; the server reads the password back
    // unchanged.
    connectWithPassword(*device, "pw a+b");

    // The password is stored through the device route first, and the instance lookup follows.
    EXPECT_EQ(routes(), (std::vector<std::string>{"device", "instance"}));
    const auto calls = server.requests("device");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))), "/core/V2/Devices/d-2");
    EXPECT_EQ(pairsOf(calls[0].value(QLatin1String("form"))),
              (std::vector<std::pair<std::string, std::string>>{{"password", "pw a+b"}}));
    EXPECT_EQ(postedTexts(), std::vector<std::string>{roofText + ", wss://agent.example.test:443, "
                                                                 "/agent/socket.io)"});
    EXPECT_EQ(notifiers.popupMessage.count().value(), 0);
}

TEST_F(CloudConnect, LookupEndingAfterTheAgentIsGoneIsDropped) {
    // Holds the instance request so that the agent can be destroyed while it is still out.
    server.hold("instance");
    bool called = false;
    remote->connectCloudDevice(*roofDevice(), [&](bool) { called = true; });
    ASSERT_TRUE(server.waitForHeld());
    remote.reset();
    server.release("instance");
    // The account hears the reply just before it hands it on.
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }, 20000));
    // The account still reports the success, but the agent's callback never runs.
    EXPECT_EQ(results, (std::vector<ReportedResult>{{true, 200, ResultType::responseSuccess}}));
    EXPECT_FALSE(called);
}

// The engine may complete a cloud connect before it reads the disconnect that
// the sign-out sent, or the connect may have been ended by a tap before the
// sign-out: the device it reports then is not taken for the current one, and
// the one disconnect already on its way ends it.
TEST_F(CloudConnect, ACloudConnectAskedForBeforeASignOutNeverMakesItsDeviceCurrent) {
    struct Case {
        const char* what;
        bool tappedOffFirst;
        bool signedInAgain;
    };
    const Case cases[] = {
        {"signed out while it connects", false, false},
        {"tapped off, then signed out", true, false},
        {"signed out and in again before it connected", false, true},
    };
    // Counts deviceDisconnected status events across all the cases.
    int disconnectedReports = 0;
    Subscription watch = notifiers.statusEvent.addListener([&] {
        disconnectedReports += notifiers.statusEvent.value() == Event::deviceDisconnected ? 1 : 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn();
        posted.clear();
        const auto device = roofDevice();
        ASSERT_EQ(connect(*device), true);
        if (c.tappedOffFirst) {
            remote->disconnect(DisconnectCause::asked);
        }
        signOut();
        if (c.signedInAgain) {
            signIn();
        }
        // Whether the tap or the sign-out sent it, exactly one disconnect is posted in each case.
        EXPECT_EQ(postedDisconnects(), 1u);
        EXPECT_EQ(notifiers.disconnectsAsked.value(), 1);

        // The engine completes the connect late.
        reportConnected(*device);
        const std::string refused =
            "I ControllerRemoteAgent : Roof connected under a sign-in that has ended: it is "
            "disconnected";
        ASSERT_TRUE(waitUntil([&] { return log.contains(refused); }));
        EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
        EXPECT_EQ(remote->device(), nullptr);
        EXPECT_EQ(notifiers.zones.value()->size(), 0u);
        EXPECT_EQ(postedDisconnects(), 1u) << "a second disconnect could end a later connect";
        // The two messages are the connect and the one disconnect.
        EXPECT_EQ(postedTexts().size(), 2u) << "no zone map is asked for";

        // As the engine reports the end of it.
        const int ends = disconnectedReports;
        agentPort.post(
            std::make_shared<EventWorkerMessage>(Event::deviceDisconnected, device.get()));
        ASSERT_TRUE(waitUntil([&] { return disconnectedReports == ends + 1; }));
        // Reset so that the next case counts from zero.
        notifiers.disconnectsAsked.setValue(0);
    }
}

// A connect that an unrelated error report made look over is not ended by
// the sign-out; when the engine completes it all the same, it is disconnected
// then.
TEST_F(CloudConnect, ACloudConnectThatCompletesUnderAnEndedSignInIsDisconnected) {
    const auto device = roofDevice();
    ASSERT_EQ(connect(*device), true);
    // An unrelated error report makes the agent look past the connect, so the sign-out posts no
    // disconnect for it.
    agentPort.post(std::make_shared<EventWorkerMessage>(
        Event::error, nullptr, "Unable to send message when not connected to controller"));
    ASSERT_TRUE(waitUntil([&] { return notifiers.statusEvent.value() == Event::error; }));
    signOut();
    EXPECT_EQ(postedDisconnects(), 0u);

    reportConnected(*device);

    // Completing under the ended sign-in brings the single disconnect now.
    ASSERT_TRUE(waitUntil([&] { return postedDisconnects() == 1u; }));
    EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
    EXPECT_EQ(remote->device(), nullptr);
    EXPECT_TRUE(log.contains(
        "I ControllerRemoteAgent : Roof connected under a sign-in that has ended: it is "
        "disconnected"));
}

// What a sign-out leaves alone: a local connect under way, and a cloud
// connect asked for under the next sign-in.
TEST_F(CloudConnect, ASignOutLeavesALocalConnectAndTheNextSignInsConnects) {
    const auto local = DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 0, "Stage", 5001,
                                                   Ipv4Address(10, 0, 0, 5), {.port = 2431});
    const auto cloud = roofDevice();
    struct Case {
        const char* what;
        const Device& device;
        const char* postedPrefix;
    };
    const Case cases[] = {
        {"a local connect under way", *local, "ConnectLocalWorkerMessage"},
        {"a cloud connect after signing in again", *cloud, "ConnectRemoteWorkerMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn();
        posted.clear();
        // Cloud case: sign out and in again, then connect under the new sign-in.
        if (c.device.isCloudDevice()) {
            signOut();
            signIn();
            ASSERT_EQ(connect(c.device), true);
        } else {
            // Local case: connect first, then sign out; the local connect must survive.
            remote->connectLocal(c.device, std::nullopt);
            signOut();
        }
        const std::vector<std::string> texts = postedTexts();
        // One message, the connect; the sign-out posted no disconnect.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].starts_with(c.postedPrefix)) << texts[0];

        reportConnected(c.device);
        ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() != nullptr; }));
        EXPECT_EQ(notifiers.currentDevice.value()->name(), c.device.name());
        EXPECT_EQ(remote->device(), notifiers.currentDevice.value());
        EXPECT_EQ(postedDisconnects(), 0u);
        EXPECT_FALSE(log.contains("under a sign-in that has ended"));

        // Ends the connection so that the next case starts with no current device.
        agentPort.post(std::make_shared<EventWorkerMessage>(Event::deviceDisconnected, &c.device));
        ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() == nullptr; }));
    }
}

TEST_F(CloudConnect, PasswordStoredPastASignOutConnectsNothing) {
    // Holds the password store so that the sign-out happens while it is pending.
    server.hold("device");
    bool finished = false;
    remote->connectCloudDeviceWithPassword(*roofDevice(), "pw-1", [&] { finished = true; });
    ASSERT_TRUE(server.waitForHeld());
    signOut();
    server.release("device");
    ASSERT_TRUE(waitUntil([&] { return finished; }, 20000));

    ping();
    // No instance lookup follows once the store returns.
    EXPECT_EQ(routes(), (std::vector<std::string>{"device", "ping"})) << "no lookup";
    EXPECT_TRUE(postedTexts().empty());
    EXPECT_TRUE(
        log.contains("I ControllerRemoteAgent : The sign-in ended while the password of "
                     "Roof was stored: it is not connected"));
}

}  // namespace
}  // namespace qr::test
