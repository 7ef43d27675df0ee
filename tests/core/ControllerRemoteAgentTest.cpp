#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AgentHarness.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::AgentHarness;
using test::LogCapture;
using test::MarkerMessage;

// Records what reaches each handler, and what the agent's device was then.
class RecordingAgent : public ControllerRemoteAgent {
public:
    using ControllerRemoteAgent::ControllerRemoteAgent;

    std::vector<std::string> calls;
    std::vector<DevicePtr> deviceAtEvent;
    std::vector<DevicePtr> eventDevices;
    std::vector<DevicePtr> listed;
    bool throwOnFile = false;

protected:
    void onStatusEvent(Event event, const DevicePtr& device, const std::optional<std::string>& text,
                       const std::optional<std::string>& error) override {
        calls.push_back(event.text() + " " + (device ? device->name() : "-") + " " +
                        text.value_or("-") + " " + error.value_or("-"));
        deviceAtEvent.push_back(this->device());
        eventDevices.push_back(device);
        ControllerRemoteAgent::onStatusEvent(event, device, text, error);
    }
    void onLocalDevices(const std::vector<DevicePtr>& devices,
                        const DevicePtr& newDevice) override {
        calls.push_back("devices " + std::to_string(devices.size()) + " new " +
                        (newDevice ? newDevice->name() : "-"));
        listed = devices;
    }
    void onFileReceived(const std::string& path, const Bytes& bytes) override {
        if (throwOnFile) {
            throw std::runtime_error("bad file");
        }
        calls.push_back("file " + path + " " + std::to_string(bytes.size()));
    }
    void onLocalMessage(const RXMessagePtr& message, std::optional<Ipv4Address> receivingInterface,
                        std::optional<Ipv4Address> sender) override {
        calls.push_back("rx " + message->text() + " " +
                        (receivingInterface ? receivingInterface->toString() : "-") + " " +
                        (sender ? sender->toString() : "-"));
    }
    void onRemoteEvent(const std::shared_ptr<const RemoteEvent>& event) override {
        calls.push_back(std::string("remote ") +
                        (dynamic_cast<const ConnectionClosedEvent*>(event.get()) ? "closed" : "?"));
    }
    void onNetworkInterfaces(const std::vector<Ipv4Address>& addresses) override {
        calls.push_back("interfaces " + std::to_string(addresses.size()));
    }
};

class Agent : public AgentHarness {
protected:
    RecordingAgent agent{notifiers, fakeSpawner()};
};

TEST(AgentWithoutApplication, SpawnsNoWorkerAndSaysWhy) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    AppStateNotifiers notifiers;
    int spawns = 0;
    ControllerRemoteAgent agent(notifiers, [&](WorkerPort) {
        ++spawns;
        return std::unique_ptr<EngineWorker>();
    });
    LogCapture log;
    agent.start();
    agent.disconnect(DisconnectCause::asked);
    EXPECT_EQ(spawns, 0);
    EXPECT_FALSE(agent.isSpawned());
    EXPECT_FALSE(agent.isLinked());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"E RemoteAgent : Could not get root isolate token "});
}

TEST_F(Agent, RequestsBeforeTheLinkAreDropped) {
    agent.disconnect(DisconnectCause::asked);
    agent.startPolling();
    agent.start();
    agent.connectLocal(*makeDevice(DeviceIdentifier::talvo10A), std::nullopt);
    agent.requestShowMap();
    EXPECT_EQ(spawns, 1);
    EXPECT_FALSE(agent.isLinked());
    link(agent);
    EXPECT_EQ(postedTexts(),
              (std::vector<std::string>{"SelectDeviceSetWorkerMessage(DeviceSet.controllers, true)",
                                        "StartPollingWorkerMessage"}))
        << "only what the link itself asks for";
}

// Whatever waits for the attempt a disconnect ends hears of it, also of one
// asked before the worker is linked (nothing is posted then).
TEST_F(Agent, EveryDisconnectAskedIsCountedInTheAppStateLinkedOrNot) {
    int heard = 0;
    Subscription token = notifiers.disconnectsAsked.addListener([&] { ++heard; });
    agent.disconnect(DisconnectCause::asked);
    EXPECT_EQ(notifiers.disconnectsAsked.value(), 1u);
    link(agent);
    agent.connectLocal(*makeDevice(DeviceIdentifier::talvo10A), std::nullopt);
    agent.startPolling();
    EXPECT_EQ(notifiers.disconnectsAsked.value(), 1u);
    agent.disconnect(DisconnectCause::linkLost);
    agent.disconnect(DisconnectCause::asked);
    EXPECT_EQ(notifiers.disconnectsAsked.value(), 3u);
    EXPECT_EQ(heard, 3);
}

TEST_F(Agent, LinkSelectsThenReportsStartupThenPolls) {
    Subscription token = notifiers.statusEvent.addListener([&] {
        capture.sendPort().post(
            std::make_shared<MarkerMessage>(notifiers.statusEvent.value().text()));
    });
    link(agent);
    EXPECT_EQ(postedTexts(),
              (std::vector<std::string>{"SelectDeviceSetWorkerMessage(DeviceSet.controllers, true)",
                                        "marker Event.startup", "StartPollingWorkerMessage"}));
    EXPECT_EQ(agent.calls, std::vector<std::string>{"Event.startup - - -"});
    EXPECT_EQ(notifiers.statusEvent.count().value(), 1);
}

TEST_F(Agent, EachRequestPostsOneMessage) {
    link(agent);
    const auto device = makeDevice(DeviceIdentifier::talvo10A);
    const auto cloud = makeCloudDevice();
    const TXMessagePtr tx = std::make_shared<const ZoneStatusTXMessage>(2);
    const RemoteRequestPtr request =
        std::make_shared<const SceneRequest>(4, ControlEvent::remoteControlStartScene);
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<void(const WorkerMessage&)> check;
    };
    const std::vector<Case> cases{
        {"start polling", [&] { agent.startPolling(); },
         [](const WorkerMessage& m) {
             EXPECT_NE(dynamic_cast<const StartPollingWorkerMessage*>(&m), nullptr);
         }},
        {"select controllers", [&] { agent.selectControllers(); },
         [](const WorkerMessage& m) {
             const auto* s = dynamic_cast<const SelectDeviceSetWorkerMessage*>(&m);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->deviceSet, DeviceSet::controllers);
             EXPECT_TRUE(s->selected);
         }},
        {"disconnect", [&] { agent.disconnect(DisconnectCause::asked); },
         [](const WorkerMessage& m) {
             const auto* d = dynamic_cast<const DisconnectWorkerMessage*>(&m);
             ASSERT_NE(d, nullptr);
             EXPECT_FALSE(d->linkLost);
         }},
        {"disconnect a lost link", [&] { agent.disconnect(DisconnectCause::linkLost); },
         [](const WorkerMessage& m) {
             const auto* d = dynamic_cast<const DisconnectWorkerMessage*>(&m);
             ASSERT_NE(d, nullptr);
             EXPECT_TRUE(d->linkLost);
         }},
        {"connect local without password", [&] { agent.connectLocal(*device, std::nullopt); },
         [&](const WorkerMessage& m) {
             const auto* c = dynamic_cast<const ConnectLocalWorkerMessage*>(&m);
             ASSERT_NE(c, nullptr);
             EXPECT_NE(c->device.get(), device.get()) << "a copy crosses";
             EXPECT_EQ(c->device->text(), device->text());
             EXPECT_FALSE(c->password.has_value());
         }},
        {"connect local with password", [&] { agent.connectLocal(*device, "secret"); },
         [](const WorkerMessage& m) {
             const auto* c = dynamic_cast<const ConnectLocalWorkerMessage*>(&m);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->password, "secret");
         }},
        {"connect remote",
         [&] { agent.connectRemote(*cloud, "wss://relay.example:443", "/io", "tok"); },
         [&](const WorkerMessage& m) {
             const auto* c = dynamic_cast<const ConnectRemoteWorkerMessage*>(&m);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->device->deviceClass(), DeviceClass::cloudTalvo11Device);
             EXPECT_EQ(c->url, "wss://relay.example:443");
             EXPECT_EQ(c->path, "/io");
             EXPECT_EQ(c->token, "tok");
         }},
        {"probe", [&] { agent.probeAddress(Ipv4Address(10, 0, 0, 7), 65535); },
         [](const WorkerMessage& m) {
             EXPECT_EQ(m.text(), "ProbeWorkerMessage(10.0.0.7, 65535)");
         }},
        {"local message with key", [&] { agent.sendLocalMessage(tx, "dimmerSlider"); },
         [&](const WorkerMessage& m) {
             const auto* t = dynamic_cast<const TXWorkerMessage*>(&m);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->message, tx);
             EXPECT_EQ(t->key, "dimmerSlider");
         }},
        {"local message without key", [&] { agent.sendLocalMessage(tx); },
         [](const WorkerMessage& m) {
             const auto* t = dynamic_cast<const TXWorkerMessage*>(&m);
             ASSERT_NE(t, nullptr);
             EXPECT_FALSE(t->key.has_value());
         }},
        {"remote request", [&] { agent.sendRemoteRequest(request); },
         [&](const WorkerMessage& m) {
             const auto* r = dynamic_cast<const RemoteRequestWorkerMessage*>(&m);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->request, request);
         }},
        {"show map", [&] { agent.requestShowMap(); },
         [](const WorkerMessage& m) {
             EXPECT_EQ(m.text(), "LoadShowMapWorkerMessage(Show1/show_map.xml)");
         }},
        {"zone map", [&] { agent.requestZoneMap(); },
         [](const WorkerMessage& m) {
             const auto* r = dynamic_cast<const RemoteRequestWorkerMessage*>(&m);
             ASSERT_NE(r, nullptr);
             const WebSocketIOMessage wire = r->request->toMessage();
             EXPECT_EQ(wire.event, "remoteControl::readZoneMap");
             EXPECT_EQ(wire.data->dump(), R"({"hardRefresh":false})");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        c.call();
        drain();
        ASSERT_EQ(posted.size(), 1U);
        c.check(*posted[0]);
    }
}

TEST_F(Agent, ProbeOutsideThePortRangePostsNothing) {
    link(agent);
    posted.clear();
    LogCapture log;
    agent.probeAddress(Ipv4Address(10, 0, 0, 7), 0);
    agent.probeAddress(Ipv4Address(10, 0, 0, 7), 65536);
    drain();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(log.contains("E ControllerRemoteAgent : Invalid TCP port 65536 for 10.0.0.7"));
}

TEST_F(Agent, EveryReportReachesItsHandler) {
    link(agent);
    agent.calls.clear();
    const auto a = makeDevice(DeviceIdentifier::talvo10A);
    const auto b = makeDevice(DeviceIdentifier::brond5A);
    const std::vector<const Device*> listedDevices{a.get(), b.get()};
    agentPort.post(std::make_shared<NetworkInterfacesWorkerMessage>(
        std::vector<Ipv4Address>{Ipv4Address(10, 99, 1, 1), Ipv4Address(10, 99, 2, 1)}));
    agentPort.post(std::make_shared<FileWorkerMessage>("Show1/show_map.xml", Bytes(5, 0x41)));
    agentPort.post(std::make_shared<DeviceListWorkerMessage>(listedDevices, b.get()));
    agentPort.post(
        std::make_shared<RemoteEventWorkerMessage>(std::make_shared<ConnectionClosedEvent>()));
    agentPort.post(std::make_shared<RXWorkerMessage>(
        std::make_shared<TcpAliveRXMessage>(DeviceIdentifier::talvo10A), Ipv4Address(10, 99, 1, 1),
        Ipv4Address(10, 99, 1, 2)));
    agentPort.post(std::make_shared<EventWorkerMessage>(Event::probedDevice, b.get()));
    // Requests coming back, or a second port, are not reports.
    agentPort.post(std::make_shared<DisconnectWorkerMessage>());
    drain();
    ASSERT_EQ(agent.calls.size(), 6U);
    EXPECT_EQ(agent.calls[0], "interfaces 2");
    EXPECT_EQ(agent.calls[1], "file Show1/show_map.xml 5");
    EXPECT_EQ(agent.calls[2], "devices 2 new Stage");
    EXPECT_EQ(agent.calls[3], "remote closed");
    EXPECT_EQ(agent.calls[4].substr(0, 3), "rx ");
    EXPECT_NE(agent.calls[4].find(" 10.99.1.1 10.99.1.2"), std::string::npos) << agent.calls[4];
    EXPECT_EQ(agent.calls[5], "Event.probedDevice Stage - -");
    ASSERT_EQ(agent.listed.size(), 2U);
    EXPECT_EQ(agent.listed[1]->deviceClass(), DeviceClass::brond5Device);
    EXPECT_NE(agent.listed[1].get(), b.get()) << "the main side's own copies";
    EXPECT_EQ(agent.device(), nullptr) << "only deviceConnected sets the device";
}

TEST_F(Agent, DeviceIsSetOrClearedBeforeTheHandlerRuns) {
    link(agent);
    agent.deviceAtEvent.clear();
    agent.eventDevices.clear();
    const auto device = makeDevice(DeviceIdentifier::talvo11A);
    report(Event::deviceConnecting, device.get());
    EXPECT_EQ(agent.device(), nullptr);
    report(Event::deviceConnected, device.get());
    ASSERT_NE(agent.device(), nullptr);
    EXPECT_EQ(agent.device()->text(), device->text());
    const DevicePtr connected = agent.device();
    report(Event::errorTimeout);
    EXPECT_EQ(agent.device(), connected) << "other events leave it alone";
    report(Event::deviceDisconnected, device.get());
    EXPECT_EQ(agent.device(), nullptr);

    ASSERT_EQ(agent.deviceAtEvent.size(), 4U);
    EXPECT_EQ(agent.deviceAtEvent[0], nullptr);
    EXPECT_EQ(agent.deviceAtEvent[1], connected) << "set before the handler";
    EXPECT_EQ(agent.eventDevices[1], connected) << "the handler gets the very device kept";
    EXPECT_EQ(agent.deviceAtEvent[2], connected);
    EXPECT_EQ(agent.deviceAtEvent[3], nullptr) << "cleared before the handler";
    ASSERT_NE(agent.eventDevices[3], nullptr) << "the handler still learns which device left";
}

TEST_F(Agent, ErrorEventsAreLogged) {
    link(agent);
    LogCapture log;
    agentPort.post(std::make_shared<EventWorkerMessage>(
        Event::error, nullptr, std::string("Error in main loop"),
        std::string("SocketException: TCP connection has dropped")));
    agentPort.post(std::make_shared<EventWorkerMessage>(Event::errorTimeout));
    agentPort.post(std::make_shared<EventWorkerMessage>(Event::pollingStarted, nullptr,
                                                        std::string("not an error")));
    drain();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "E RemoteAgent : Event.error : error message = Error in main loop, exception = "
                  "SocketException: TCP connection has dropped ",
                  "E ControllerRemoteAgent : Error from remote agent: Error in main loop ",
                  "E RemoteAgent : Event.errorTimeout : error message = null, exception = null ",
                  "I ControllerRemoteAgent : pollingStarted"}));
    EXPECT_EQ(agent.calls.size(), 4U) << "startup and the three events";
}

TEST_F(Agent, AFailingHandlerDoesNotStopTheLink) {
    link(agent);
    agent.calls.clear();
    agent.throwOnFile = true;
    LogCapture log;
    agentPort.post(std::make_shared<FileWorkerMessage>("a.xml", Bytes{}));
    agentPort.post(std::make_shared<NetworkInterfacesWorkerMessage>(std::vector<Ipv4Address>{}));
    drain();
    EXPECT_TRUE(log.contains(
        "E RemoteAgent : Error handling worker message (FileWorkerMessage(a.xml, 0 bytes))"));
    EXPECT_EQ(agent.calls, std::vector<std::string>{"interfaces 0"});
}

TEST_F(Agent, QueriesOnTheConnectedDevice) {
    link(agent);
    struct Row {
        const char* name;
        std::unique_ptr<Device> device;
        bool remote, brondPanel, stopOnTap;
    };
    std::vector<Row> rows;
    rows.push_back({"cloud talvo 11", makeCloudDevice(), true, false, true});
    rows.push_back({"local talvo 11", makeDevice(DeviceIdentifier::talvo11A), false, false, true});
    rows.push_back({"talvo 10", makeDevice(DeviceIdentifier::talvo10A), false, false, false});
    rows.push_back({"talvo 7", makeDevice(DeviceIdentifier::talvo7B), false, false, true});
    rows.push_back({"brond 1", makeDevice(DeviceIdentifier::brondU1), false, true, false});
    rows.push_back({"brond 3", makeDevice(DeviceIdentifier::brond3A), false, true, true});
    rows.push_back({"brond 5", makeDevice(DeviceIdentifier::brond5A), false, true, true});
    rows.push_back({"pommerix", makeDevice(DeviceIdentifier::pommerix), false, false, true});
    EXPECT_FALSE(agent.isRemoteDevice());
    EXPECT_FALSE(agent.isBrondPanelDevice());
    EXPECT_TRUE(agent.sceneStopOnTapAllowed()) << "no device";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        report(Event::deviceConnected, row.device.get());
        EXPECT_EQ(agent.isRemoteDevice(), row.remote);
        EXPECT_EQ(agent.isBrondPanelDevice(), row.brondPanel);
        EXPECT_EQ(agent.sceneStopOnTapAllowed(), row.stopOnTap);
        EXPECT_EQ(isLocalController(*row.device),
                  !row.remote && row.name != std::string("pommerix"));
    }
    posted.clear();
    agent.disconnect(DisconnectCause::asked);
    drain();
    EXPECT_EQ(posted.size(), 1U) << "queries post nothing";
}

}  // namespace
}  // namespace qr
