#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AgentHarness.hpp"
#include "core/AppStateNotifiers.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Hex.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace qr::test;

const std::string kKey = "LabKey-01234567";

// Notes what the agent's device was each time the event handler ran.
class WatchedAgent : public ControllerRemoteAgent {
public:
    using ControllerRemoteAgent::ControllerRemoteAgent;

    struct Seen {
        Event event;
        DevicePtr given;
        DevicePtr kept;
    };
    std::vector<Seen> seen;

    bool sawEvent(Event::Value event) const {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const Seen& s) { return s.event == event; });
    }

protected:
    void onStatusEvent(Event event, const DevicePtr& device, const std::optional<std::string>& text,
                       const std::optional<std::string>& error) override {
        seen.push_back({event, device, this->device()});
        ControllerRemoteAgent::onStatusEvent(event, device, text, error);
    }
};

// The agent with the real worker behind a relay on the main thread that
// records both directions: everything the agent posts passes `spy` on its way
// to the worker, everything the worker reports passes `relay`.
class AgentLab : public ::testing::Test {
protected:
    LabHost host{1};
    SimIdentity identity{.identifier = DeviceIdentifier::talvo10A, .serial = 1010, .name = "Stage"};
    HostedSimController sim{host, identity};
    LogCapture log;
    AppStateNotifiers notifiers;

    WorkerPort agentPort;
    std::optional<WorkerPort> workerPort;
    std::vector<std::string> toWorker;
    std::vector<std::string> fromWorker;
    ReceivePort spy{[this](const WorkerMessagePtr& m) {
        toWorker.push_back(m->text());
        if (!dynamic_cast<const MarkerMessage*>(m.get()) && workerPort) {
            workerPort->post(m);
        }
    }};
    ReceivePort relay{[this](const WorkerMessagePtr& m) {
        if (const auto* port = dynamic_cast<const PortWorkerMessage*>(m.get())) {
            workerPort = port->port;
            agentPort.post(std::make_shared<PortWorkerMessage>(spy.sendPort()));
            return;
        }
        fromWorker.push_back(m->text());
        agentPort.post(m);
    }};
    int spawns = 0;
    EngineWorker* engine = nullptr;
    std::unique_ptr<WatchedAgent> agent;

    void SetUp() override {
        ASSERT_TRUE(LoginKey::set(kKey));
        agent = std::make_unique<WatchedAgent>(notifiers, [this](WorkerPort mainPort) {
            ++spawns;
            agentPort = std::move(mainPort);
            auto worker = EngineWorker::spawn(relay.sendPort());
            engine = worker.get();
            return worker;
        });
    }

    void TearDown() override {
        agent.reset();
        LoginKey::set(std::nullopt);
    }

    bool reported(const std::string& text, int timeoutMillis = 8000) {
        return waitUntil(
            [&] {
                return std::find(fromWorker.begin(), fromWorker.end(), text) != fromWorker.end();
            },
            timeoutMillis);
    }

    std::unique_ptr<Device> simDevice() {
        return DeviceCreator::createDevice(identity.identifier, identity.firmwareVersion,
                                           identity.name, identity.serial, host.hostAddress(),
                                           {.port = identity.tcpPort});
    }

    void startLinked() {
        agent->start();
        ASSERT_TRUE(reported("EventWorkerMessage(Event.pollingStarted)"));
    }

    void connectSim() {
        installLogin(*sim, {.key = kKey});
        agent->connectLocal(*simDevice(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return agent->device() != nullptr; }));
        sim->clearFrames();
    }

    std::vector<std::string> sceneFramesAtSim() {
        std::vector<std::string> out;
        for (const auto& frame : sim->frames()) {
            if (frame.hasCode(OpCode::sceneState)) {
                out.push_back(toHex(frame.bytes));
            }
        }
        return out;
    }
};

TEST_F(AgentLab, NothingBeforeThePortThenSelectStartupAndPolling) {
    // Only the link's own event is marked: polling reports reach the state
    // too, at a moment this test does not pin down.
    Subscription token = notifiers.statusEvent.addListener([&] {
        if (notifiers.statusEvent.value() == Event::startup) {
            spy.sendPort().post(
                std::make_shared<MarkerMessage>(notifiers.statusEvent.value().text()));
        }
    });
    agent->disconnect(DisconnectCause::asked);
    agent->start();
    // Spawned, but the worker's port has not arrived: all of these are lost.
    agent->connectLocal(*simDevice(), std::nullopt);
    agent->startPolling();
    agent->disconnect(DisconnectCause::asked);
    agent->start();
    EXPECT_EQ(spawns, 1);
    EXPECT_FALSE(agent->isLinked());

    ASSERT_TRUE(reported("EventWorkerMessage(Event.pollingStarted)"));
    EXPECT_EQ(toWorker,
              (std::vector<std::string>{"SelectDeviceSetWorkerMessage(DeviceSet.controllers, true)",
                                        "marker Event.startup", "StartPollingWorkerMessage"}));
    EXPECT_TRUE(notifiers.statusEvent.value() == Event::startup ||
                notifiers.statusEvent.value() == Event::pollingStarted)
        << notifiers.statusEvent.value().text();

    agent->start();
    EXPECT_EQ(spawns, 1) << "a second start keeps the one worker";
    bool selected = false;
    bool polling = false;
    engine->inspect([&](RemoteAgentProcessor& p) {
        selected = p.devicesSelected() && p.selectedDeviceSet() == DeviceSet::controllers;
        polling = p.hasPoller();
    });
    EXPECT_TRUE(selected);
    EXPECT_TRUE(polling);
    EXPECT_EQ(sim->connections(), 0U) << "the early connect request never reached the worker";
}

TEST_F(AgentLab, DisconnectClearsTheDeviceBeforeTheHandler) {
    startLinked();
    connectSim();
    ASSERT_TRUE(agent->sawEvent(Event::deviceConnected));
    agent->disconnect(DisconnectCause::asked);
    ASSERT_TRUE(waitUntil([&] { return agent->sawEvent(Event::deviceDisconnected); }));
    EXPECT_EQ(agent->device(), nullptr);
    for (const auto& s : agent->seen) {
        SCOPED_TRACE(s.event.text());
        if (s.event == Event::deviceConnected) {
            ASSERT_NE(s.kept, nullptr);
            EXPECT_EQ(s.kept, s.given) << "set before the handler, the same object";
            EXPECT_EQ(s.kept->address(), host.hostAddress());
        } else if (s.event == Event::deviceDisconnected) {
            EXPECT_EQ(s.kept, nullptr) << "cleared before the handler";
            ASSERT_NE(s.given, nullptr);
            EXPECT_EQ(s.given->name(), "Stage");
        }
    }
    ASSERT_TRUE(sim->waitForFrame(OpCode::quit, std::chrono::milliseconds(2000)));
}

// The cloud account's sign-in ends while a local controller connects (in the
// same turn as the connect, so before the engine can report anything of
// it): the connect goes on, and the controller becomes current.
TEST_F(AgentLab, ASignOutLeavesALocalConnectUnderWay) {
    startLinked();
    installLogin(*sim, {.key = kKey});
    agent->connectLocal(*simDevice(), std::nullopt);
    EXPECT_FALSE(agent->cloudSignInEnded()) << "no cloud connect to end";

    ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() != nullptr; }));
    EXPECT_EQ(notifiers.currentDevice.value()->name(), "Stage");
    EXPECT_EQ(agent->device(), notifiers.currentDevice.value());
    for (const std::string& request : toWorker) {
        EXPECT_FALSE(request.starts_with("DisconnectWorkerMessage")) << request;
    }
    EXPECT_FALSE(agent->sawEvent(Event::deviceDisconnected));
    EXPECT_FALSE(log.contains("sign-in")) << "nothing to tell";
}

TEST_F(AgentLab, PacedDeviceReallyStartsAStoppedScene) {
    startLinked();
    connectSim();  // a Talvo 10: paced, 20 messages a second
    ZoneScene scene{"Intro", 5, 0, SceneRuntimeState::withDefaults(0)};
    ASSERT_EQ(scene.state->playState, SceneState::stopped);
    const Bytes head = ascii("TALVO10A") + hex("6D 00 05 00 00");
    const std::string on = toHex(head + hex("01 00 00 00 00 00 00 00 00 00 00"));

    agent->sendAction(scene, TriggerCommand::sceneDimmerSet, ControlIdentifier::dimmerSlider,
                      {.startIfStopped = true, .dimmer = 40});
    ASSERT_TRUE(waitUntil([&] { return sceneFramesAtSim().size() == 2; }));
    EXPECT_EQ(sceneFramesAtSim(),
              (std::vector<std::string>{on, toHex(head + hex("05 66 00 00 00 00 00 00 00 00 00"))}))
        << "the start is not replaced by the value that follows it";

    // A drag: the scene still reads stopped, so every step asks for the start.
    sim->clearFrames();
    for (int dimmer = 10; dimmer <= 50; dimmer += 10) {
        agent->sendAction(scene, TriggerCommand::sceneDimmerSet, ControlIdentifier::dimmerSlider,
                          {.startIfStopped = true, .dimmer = dimmer});
    }
    const std::string dim50 = toHex(head + hex("05 80 00 00 00 00 00 00 00 00 00"));
    ASSERT_TRUE(waitUntil([&] {
        const auto frames = sceneFramesAtSim();
        return !frames.empty() && frames.back() == dim50;
    }));
    const auto frames = sceneFramesAtSim();
    EXPECT_EQ(frames.front(), on) << "the scene starts before its first value";
    EXPECT_LE(frames.size(), 10U);
    for (const auto& frame : frames) {
        EXPECT_TRUE(frame == on || frame.rfind(toHex(head + hex("05")), 0) == 0) << frame;
    }
}

}  // namespace
}  // namespace qr
