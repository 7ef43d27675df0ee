/*
 * Tests discovery: timed polling rounds over UDP and probes of a given address over TCP. Tests
 * select the controller device set, start polling or post a probe, and read the device lists and
 * events the worker posts back. They also read the poll frames each simulated controller received.
 * The manual-time fixture moves the engine's clock step by step, so tests can pin the 5 s polling
 * window, the 500 ms round and the 10 s probe deadline.
 */
#include <algorithm>

#include "device/model/DeviceClasses.hpp"
#include "engine/EngineFixture.hpp"

namespace qr {
namespace {

using namespace qr::test;

class Discovery : public EngineLab {
protected:
    SimIdentity identity{.identifier = DeviceIdentifier::talvo11A,
                         .serial = 5001,
                         .firmwareVersion = 12,
                         .name = "Stage Left"};
    // Built after `identity`, since members are built in declaration order and it takes that
    // identity.
    HostedSimController sim{host, identity};
};

// Discovery on a clock that only the test moves.
class DiscoveryOnManualTime : public Discovery {
protected:
    // Switched on before SetUp spawns the worker, so the engine runs on the manual clock from its
    // first pass.
    DiscoveryOnManualTime() { useManualTime(); }
};

TEST_F(DiscoveryOnManualTime, PollingWindowFindsTheControllerOnceAndEnds) {
    LabHost second(2);
    // A software product answers the polls too, but it is no controller and must not reach the
    // lists.
    HostedSimController software(
        second,
        SimIdentity{.identifier = DeviceIdentifier::pommerix, .serial = 9, .name = "Desk PC"});
    post<SelectDeviceSetWorkerMessage>(DeviceSet::controllers, true);
    post<StartPollingWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::pollingStarted));
    // The reply to the first round arrives before the clock moves at all.
    ASSERT_TRUE(waitUntil([&] { return messagesOf<DeviceListWorkerMessage>().size() == 2; }))
        << "the controller answers the first round";
    // Steps of 50 ms, with up to 10000 allowed; pollingFinished is first seen after 100 steps,
    // that is 5000 ms.
    EXPECT_EQ(advanceUntil(Event::pollingFinished, 50, 10000), 5000) << "a 5 s window";

    const auto lists = messagesOf<DeviceListWorkerMessage>();
    ASSERT_EQ(lists.size(), 2U) << "the reset list, then one per new address";
    EXPECT_TRUE(lists[0]->devices.empty());
    ASSERT_EQ(lists[1]->devices.size(), 1U) << "the software product is not a controller";
    const Device& found = *lists[1]->newDevice;
    EXPECT_EQ(found.address(), host.hostAddress());
    EXPECT_EQ(found.type(), DeviceType::talvo11A);
    EXPECT_EQ(found.name(), "Stage Left");
    EXPECT_EQ(found.serial(), 5001);
    // The interface that received the reply is the program's address on the first host.
    EXPECT_EQ(found.receivingInterface(), host.programAddress());
    EXPECT_EQ(dynamic_cast<const TcpDevice&>(found).port(), 2431);

    // Every round sends brondU1, talvo7B, korvAll; each goes out on the
    // interface's socket and on the any-address socket. The last round may
    // still be on its way to the controller.
    auto polls = [&] {
        // Identifier texts of the poll frames the controller received, in arrival order.
        std::vector<std::string> out;
        for (const auto& frame : sim->frames()) {
            if (frame.hasCode(OpCode::poll)) {
                out.push_back(frame.identifierText());
            }
        }
        return out;
    };
    // 10 rounds of 3 identifiers, each sent on 2 sockets, make 60 frames.
    ASSERT_TRUE(waitUntil([&] { return polls().size() >= 10U * 6U; }));
    const std::vector<std::string> order = polls();
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
              (std::vector<std::string>{"Brond_U1", "Brond_U1", "Talvo_7B", "Talvo_7B", "KORV_ALL",
                                        "KORV_ALL"}));
    // Each round ends with two KORV_ALL frames, so halving their count gives the number of rounds.
    const auto rounds = std::count(order.begin(), order.end(), "KORV_ALL") / 2;
    EXPECT_EQ(rounds, 10) << "one round every 500 ms";
    // Equal counts show no round delivered one of these identifiers without the other.
    EXPECT_EQ(std::count(order.begin(), order.end(), "Brond_U1"),
              std::count(order.begin(), order.end(), "Talvo_7B"));
}

TEST_F(DiscoveryOnManualTime, RepliesOutsideTheWindowCountOnceSelectedAndResetsStartOver) {
    post<SelectDeviceSetWorkerMessage>(DeviceSet::controllers, true);
    post<StartPollingWorkerMessage>();
    ASSERT_TRUE(waitUntil([&] { return messagesOf<DeviceListWorkerMessage>().size() == 2; }));
    ASSERT_TRUE(advanceUntil(Event::pollingFinished, 50, 10000));
    // The window has ended with no new list.
    ASSERT_EQ(messagesOf<DeviceListWorkerMessage>().size(), 2U);

    // A reply from a known address is no news; after a reset it is again.
    deliver([&] { sim->sendUdp(host.programAddress(), 2430, pollReplyFrame(identity)); });
    // Still 2: the reply comes from an address that is already known.
    EXPECT_EQ(messagesOf<DeviceListWorkerMessage>().size(), 2U);
    post<StartPollingWorkerMessage>();
    // The new start posts a reset list (index 2) and then the controller again (index 3).
    ASSERT_TRUE(waitUntil([&] { return messagesOf<DeviceListWorkerMessage>().size() == 4; }));
    EXPECT_EQ(messagesOf<DeviceListWorkerMessage>()[3]->newDevice->address(), host.hostAddress());
}

TEST_F(Discovery, Brond1ReplyCarriesItsPassword) {
    LabHost second(2);
    HostedSimController brond(second, SimIdentity{.identifier = DeviceIdentifier::brondU1,
                                                  .serial = 4000,
                                                  .firmwareVersion = 7,
                                                  .name = "Bar",
                                                  .devicePassword = "1234"});
    post<SelectDeviceSetWorkerMessage>(DeviceSet::controllers, true);
    post<StartPollingWorkerMessage>();
    // The reset list plus one list for each of the two controllers, this one and the Brond on the
    // second host.
    ASSERT_TRUE(waitUntil([&] { return messagesOf<DeviceListWorkerMessage>().size() == 3; }));
    const Brond1Device* found = nullptr;
    for (const auto* list : messagesOf<DeviceListWorkerMessage>()) {
        // Picks the list whose new device sits at the second host's address. The last match wins.
        if (list->newDevice && list->newDevice->address() == second.hostAddress()) {
            found = dynamic_cast<const Brond1Device*>(list->newDevice.get());
        }
    }
    ASSERT_NE(found, nullptr);
    // Discovered as brondU1, the record reports the type brond1A.
    EXPECT_EQ(found->type(), DeviceType::brond1A);
    EXPECT_TRUE(found->passwordMatches("1234"));
    EXPECT_FALSE(found->passwordMatches("4321"));
    // The password must not appear in the captured log.
    EXPECT_FALSE(log.contains("1234")) << "the Brond 1 password is never logged";
}

TEST_F(Discovery, ProbeMakesADeviceAtTheProbedAddress) {
    // The reply names another port and arrives over TCP; the address is the probed one.
    post<ProbeWorkerMessage>(host.hostAddress(), std::vector<std::uint16_t>{2431});
    ASSERT_TRUE(waitForEvent(Event::probingFinished));
    EXPECT_EQ(events(), (std::vector<std::string>{"Event.probingStarted", "Event.probedDevice",
                                                  "Event.probingFinished"}));
    const Device& probed = *eventMessages()[1]->device;
    EXPECT_EQ(probed.address(), host.hostAddress());
    EXPECT_EQ(probed.type(), DeviceType::talvo11A);
    // A probe finds the device over TCP, so no receiving interface is recorded.
    EXPECT_FALSE(probed.receivingInterface().has_value());
    EXPECT_EQ(state(), ProcessorState::disconnected);
}

TEST_F(Discovery, ProbeOfAClosedPortReportsACommunicationError) {
    // Both ports are closed on the lab host.
    post<ProbeWorkerMessage>(host.hostAddress(), std::vector<std::uint16_t>{2499, 2498});
    ASSERT_TRUE(waitForEvent(Event::responseStatusCommunicationError));
    // The probe finishes first; the communication error is reported after it.
    EXPECT_EQ(events(), (std::vector<std::string>{"Event.probingStarted", "Event.probingFinished",
                                                  "Event.responseStatusCommunicationError"}));
    EXPECT_EQ(eventMessages()[2]->error, "SocketException: Connection refused");
    EXPECT_EQ(state(), ProcessorState::disconnected);
}

TEST_F(DiscoveryOnManualTime, StrayUdpPollReplyIsNoProbeResult) {
    // The controller answers polls with nothing, so no reply comes over TCP.
    sim->onFrame(OpCode::poll, [](const SimFrame&) { return std::vector<Bytes>{}; });
    post<ProbeWorkerMessage>(host.hostAddress(), std::vector<std::uint16_t>{2431});
    ASSERT_TRUE(waitForEvent(Event::probingStarted));
    ASSERT_TRUE(sim->waitForClient(ms(3000)));
    // The prober looks at one message a pass: let it see the datagram.
    deliver([&] { sim->sendUdp(host.programAddress(), 2430, pollReplyFrame(identity)); });
    // A few milliseconds only, far below the probe deadline, so no timeout can explain the result.
    advance(5);
    EXPECT_EQ(events(), std::vector<std::string>{"Event.probingStarted"});
    EXPECT_EQ(state(), ProcessorState::probing);
}

TEST_F(DiscoveryOnManualTime, ProbeGivesUpAfterTenSecondsWithoutAReply) {
    sim->onFrame(OpCode::poll, [](const SimFrame&) { return std::vector<Bytes>{}; });
    post<ProbeWorkerMessage>(host.hostAddress(), std::vector<std::uint16_t>{2431});
    ASSERT_TRUE(waitForEvent(Event::probingStarted));
    ASSERT_TRUE(sim->waitForFrame(OpCode::poll, ms(3000)));
    // The pass that sent the poll has finished, so the deadline now stands 10000 ms ahead of the
    // stopped clock.
    settle();
    advance(9990);
    // At 9990 ms the probe still waits; the next 10 ms reach the deadline.
    EXPECT_EQ(state(), ProcessorState::probing) << "still waiting for the reply";
    advance(10);
    ASSERT_TRUE(waitForEvent(Event::errorTimeout));
    // The probe reports finished before the timeout error.
    EXPECT_EQ(events(), (std::vector<std::string>{"Event.probingStarted", "Event.probingFinished",
                                                  "Event.errorTimeout"}));
    EXPECT_EQ(eventMessages()[2]->message, "Timed out waiting for poll reply");
    EXPECT_EQ(state(), ProcessorState::disconnected);
}

}  // namespace
}  // namespace qr
