/*
 * Tests the engine worker in two layers. Plain tests check the state permission table, event
 * indexes and message texts on their own. The `MainSide` tests post requests into `toWorker` and,
 * after `settle()` or `waitUntil`, read back `state()`, `events()` and `received`. Some of them
 * also reach into the `RemoteAgentProcessor` through `worker->inspect`. Each worker test builds
 * its own `LabHost`, and every check waits first because the worker handles messages on its own
 * schedule.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceCreator.hpp"
#include "engine/EngineFixture.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using test::waitUntil;

// The worker link alone: tests make the lab hosts they need themselves.
struct MainSide : test::WorkerLink {};

// Each row lists the requests a state permits. Probing is allowed only from disconnected,
// connecting from disconnected or connected, and shutdown permits nothing at all.
TEST(ProcessorStateTable, Flags) {
    struct Row {
        ProcessorState::Value state;
        bool poll, probe, connect, disconnect;
    };
    const Row rows[] = {
        {ProcessorState::disconnected, true, true, true, false},
        {ProcessorState::probing, true, false, false, true},
        {ProcessorState::connecting, true, false, false, true},
        {ProcessorState::connected, true, false, true, true},
        {ProcessorState::shutdown, false, false, false, false},
    };
    for (const auto& row : rows) {
        const ProcessorState s = row.state;
        // Failures are tagged with the state's text so the failing row can be identified.
        SCOPED_TRACE(s.text());
        EXPECT_EQ(s.canStartPolling(), row.poll);
        EXPECT_EQ(s.canProbe(), row.probe);
        EXPECT_EQ(s.canConnect(), row.connect);
        EXPECT_EQ(s.canDisconnect(), row.disconnect);
    }
}

// Pins the enum positions, so reordering `Event` values breaks these indexes. A non-status event
// such as `errorTimeout` has an empty `responseStatus()`.
TEST(EventTable, IndexesAndResponseStatus) {
    EXPECT_EQ(Event(Event::startup).index(), 0);
    EXPECT_EQ(Event(Event::error).index(), 9);
    EXPECT_EQ(Event(Event::responseStatusInvalidLoginPassword).index(), 18);
    EXPECT_EQ(Event(Event::shutdown).index(), 20);
    EXPECT_EQ(Event::fromResponseStatus(ResponseStatus::noError), Event::responseStatusNoError);
    EXPECT_EQ(Event::fromResponseStatus(ResponseStatus::communicationError),
              Event::responseStatusCommunicationError);
    EXPECT_EQ(Event::fromResponseStatus(ResponseStatus::unknownError),
              Event::responseStatusUnknownError);
    EXPECT_EQ(Event(Event::responseStatusDeviceInternalError).responseStatus(),
              ResponseStatus::deviceInternalError);
    EXPECT_FALSE(Event(Event::errorTimeout).responseStatus());
}

// The message text must say that a password was given without ever including it, and a remote
// connect must never show its token.
TEST(WorkerMessageText, NeverShowsSecrets) {
    auto device = DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 12, "Stage", 5001,
                                              Ipv4Address(10, 0, 0, 5), {.port = 2431});
    ASSERT_TRUE(device);
    const ConnectLocalWorkerMessage local(*device, "s3cret-pass");
    EXPECT_EQ(local.text().find("s3cret"), std::string::npos) << local.text();
    EXPECT_NE(local.text().find("with password"), std::string::npos);
    auto cloud = DeviceCreator::createDevice(DeviceIdentifier::mero2A, 12, "Cloud", 7, {},
                                             {.port = 443, .remote = true, .remoteId = "r-1"});
    ASSERT_TRUE(cloud);
    const ConnectRemoteWorkerMessage remote(*cloud, "wss://h:1", "/io", "tok-ABC123");
    EXPECT_EQ(remote.text().find("tok-ABC123"), std::string::npos) << remote.text();
}

// In the disconnected state a disconnect and a send are both ignored, with no event and no state
// change.
TEST_F(MainSide, RequestsOutsideTheirStatesAreDroppedSilently) {
    test::LabHost host(1);
    test::LogCapture log;
    // Nothing to disconnect and nothing to send to: no word either way.
    toWorker.post(std::make_shared<DisconnectWorkerMessage>());
    toWorker.post(std::make_shared<TXWorkerMessage>(std::make_shared<QuitTXMessage>()));
    settle();
    EXPECT_EQ(state(), ProcessorState::disconnected);
    EXPECT_TRUE(events().empty());

    // A probe of an address that never answers keeps the engine probing.
    toWorker.post(std::make_shared<ProbeWorkerMessage>(Ipv4Address(10, 99, 1, 77),
                                                       std::vector<std::uint16_t>{2431}));
    // The probe runs asynchronously, so the state has to be polled until it becomes probing.
    ASSERT_TRUE(waitUntil([&] { return state() == ProcessorState::probing; }));
    auto device = DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 1, "A", 1,
                                              Ipv4Address(10, 99, 1, 2), {.port = 2431});
    toWorker.post(std::make_shared<ConnectLocalWorkerMessage>(*device, std::nullopt));
    toWorker.post(std::make_shared<ProbeWorkerMessage>(Ipv4Address(10, 99, 1, 78),
                                                       std::vector<std::uint16_t>{2431}));
    // Gives the connect and the second probe time to be handled; in the probing state both are
    // refused.
    settle();
    EXPECT_EQ(state(), ProcessorState::probing) << "no connection or second probe during a probe";
    EXPECT_EQ(events(), std::vector<std::string>{"Event.probingStarted"});

    // Disconnecting during the probe drops the prober at the next pass.
    toWorker.post(std::make_shared<DisconnectWorkerMessage>());
    // The disconnect changes the state at once. The prober is only cleared on the next pass, which
    // logs this error line, so the test waits for that line.
    ASSERT_TRUE(waitUntil([&] {
        return log.contains(
            "E RemoteAgentProcessor : Processor state is "
            "ProcessorState.disconnected, but prober is not null ");
    }));
    bool hasProber = true;
    // `inspect` runs the lambda against the live processor, so `hasProber` is read after the pass
    // that logged the error.
    worker->inspect([&](RemoteAgentProcessor& p) { hasProber = p.hasProber(); });
    EXPECT_FALSE(hasProber);
    EXPECT_EQ(events(), std::vector<std::string>{"Event.probingStarted"})
        << "a dropped probe reports no probingFinished";
}

// Two start requests produce only one `pollingStarted`. An empty device list is published before
// that event, and polling later finishes on its own.
TEST_F(MainSide, PollingStartsOnceAndPublishesAnEmptyListFirst) {
    test::LabHost host(1);
    toWorker.post(std::make_shared<StartPollingWorkerMessage>());
    toWorker.post(std::make_shared<StartPollingWorkerMessage>());
    ASSERT_TRUE(waitUntil([&] { return !events().empty(); }));
    settle();
    EXPECT_EQ(events(), std::vector<std::string>{"Event.pollingStarted"});
    const DeviceListWorkerMessage* list = nullptr;
    // Only device lists received before the first event message count; the scan stops at that
    // event.
    for (const auto& m : received) {
        if (dynamic_cast<const EventWorkerMessage*>(m.get())) {
            break;
        }
        if (const auto* l = dynamic_cast<const DeviceListWorkerMessage*>(m.get())) {
            list = l;
        }
    }
    ASSERT_NE(list, nullptr) << "the reset list comes before the started event";
    EXPECT_TRUE(list->devices.empty());
    EXPECT_EQ(list->newDevice, nullptr);
    ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
    EXPECT_EQ(events().back(), "Event.pollingFinished");
}

// A device set selection applies even when nothing is connected. Forcing the connected state then
// shows that a connect is accepted, as the table allows.
TEST_F(MainSide, SelectionAlwaysAppliesAndConnectingIsAllowedWhileConnected) {
    toWorker.post(std::make_shared<SelectDeviceSetWorkerMessage>(DeviceSet::software, true));
    settle();
    DeviceSet selected = DeviceSet::controllers;
    bool devicesSelected = false;
    worker->inspect([&](RemoteAgentProcessor& p) {
        selected = p.selectedDeviceSet();
        devicesSelected = p.devicesSelected();
        // Sets the state directly inside `inspect` so no real device is needed to be connected.
        p.setState(ProcessorState::connected);
    });
    EXPECT_EQ(selected, DeviceSet::software);
    EXPECT_TRUE(devicesSelected);

    auto device = DeviceCreator::createDevice(DeviceIdentifier::talvo7B, 1, "Bar", 9,
                                              Ipv4Address(10, 99, 1, 2));
    toWorker.post(std::make_shared<ConnectLocalWorkerMessage>(*device, std::nullopt));
    // The request is taken: its connector runs at the pass the message brings
    // (so the connecting state may be over before anyone can look at it) and
    // says so first.
    ASSERT_TRUE(waitForEvent(Event::deviceConnecting));
}

// A second `stop()` is harmless. Once stopped, the channel is closed and later posts are
// discarded.
TEST_F(MainSide, StoppingTheWorkerClosesEverythingAndRefusesLaterPosts) {
    test::LabHost host(1);
    toWorker.post(std::make_shared<StartPollingWorkerMessage>());
    ASSERT_TRUE(waitUntil([&] { return !events().empty(); }));
    worker->stop();
    worker->stop();
    EXPECT_FALSE(toWorker.isOpen());
    toWorker.post(std::make_shared<StartPollingWorkerMessage>());  // dropped, no crash
}

}  // namespace
}  // namespace qr
