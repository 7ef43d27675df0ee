#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>

#include "device/showmap/ShowMapImporter.hpp"
#include "engine/EngineFixture.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using namespace qr::test;

// A zone status frame as a controller sends it: id, zone, scene, state,
// dimmer, speed, colour and four extra values.
Bytes zoneStatusFrame(std::uint16_t zone) {
    Bytes body = hex("01 00 00 00 00 00 00 00");
    body.push_back(static_cast<std::uint8_t>(zone));
    body.push_back(0);
    body = body + hex("03 00 00 00 FF FF 10 00 00 00 00 00 00 00 00 00 00 00 00 00");
    return simFrame(DeviceIdentifier::talvo11A, 37, body);
}

class Loop : public EngineLab {
protected:
    SimIdentity identity{.identifier = DeviceIdentifier::talvo11A, .serial = 5001, .name = "Stage"};
    HostedSimController sim{host, identity};

    void connectSim(const SimIdentity& who) {
        installLogin(*sim, {.key = kLabLoginKey});
        auto device = simDevice(who, host.hostAddress());
        connect(*device);
        sim->clearFrames();
        received.clear();
    }

    void send(std::uint16_t zone, std::optional<std::string> key = std::nullopt) {
        post<TXWorkerMessage>(std::make_shared<ZoneStatusTXMessage>(zone), key);
    }

    std::vector<int> zonesAtSim() {
        std::vector<int> out;
        for (const auto& frame : sim->frames()) {
            if (frame.hasCode(OpCode::zoneStatus)) {
                const Bytes body = frame.body();
                out.push_back(body[8] | (body[9] << 8));
            }
        }
        return out;
    }

    std::vector<int> zonesAtMain() {
        std::vector<int> out;
        for (const auto* rx : messagesOf<RXWorkerMessage>()) {
            if (const auto* z = dynamic_cast<const ZoneStatusRXMessage*>(rx->message.get())) {
                out.push_back(z->zone());
            }
        }
        return out;
    }
};

TEST_F(Loop, PacedDeviceSendsOnePerIntervalAndCoalescesByKey) {
    connectSim(identity);  // a Talvo 11: 20 messages a second
    send(100);
    send(1, "dimmerSlider");
    send(2);
    send(3, "dimmerSlider");
    send(4);
    ASSERT_TRUE(waitUntil([&] { return zonesAtSim().size() == 4; }));
    EXPECT_EQ(zonesAtSim(), (std::vector<int>{100, 3, 2, 4}))
        << "the newest under a key goes in the first one's place";
    std::size_t waiting = 1;
    worker->inspect([&](RemoteAgentProcessor& p) { waiting = p.txQueue().length(); });
    EXPECT_EQ(waiting, 0U) << "nothing is left to send";
    // Sent at least 50 ms apart; arrival times carry the scheduling jitter of a
    // loaded machine, so the check is on the whole span rather than each gap.
    const auto frames = sim->frames();
    ASSERT_EQ(frames.size(), 4U);
    EXPECT_GE(frames.back().receivedAt - frames.front().receivedAt, ms(3 * 50 - 30));
}

TEST_F(Loop, UnpacedDeviceSendsAtOnce) {
    SimIdentity brond3{.identifier = DeviceIdentifier::brond3A, .serial = 30, .name = "B3"};
    sim->setIdentity(brond3);
    connectSim(brond3);
    for (std::uint16_t zone = 1; zone <= 5; ++zone) {
        send(zone, "dimmerSlider");
    }
    ASSERT_TRUE(waitUntil([&] { return zonesAtSim().size() == 5; }));
    const auto frames = sim->frames();
    // Paced at 20 a second these would span 200 ms.
    EXPECT_LT(frames.back().receivedAt - frames.front().receivedAt, ms(150))
        << "nothing is queued, nothing coalesced";
    EXPECT_EQ(zonesAtSim(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Loop, StreamFramingSurvivesSplitsMergesJunkAndUnknownCodes) {
    connectSim(identity);
    sim->setFaults({.splitSize = 1});
    const Bytes unknown = ascii("Talvo11A") + hex("F4 01");  // op code 500
    ASSERT_TRUE(sim->sendTcp(ascii("xyz") + zoneStatusFrame(1) + unknown + zoneStatusFrame(2)));
    ASSERT_TRUE(waitUntil([&] { return zonesAtMain().size() == 2; }));
    sim->setFaults({.mergeFrames = 3});
    sim->sendTcp(zoneStatusFrame(3));
    sim->sendTcp(zoneStatusFrame(4));
    sim->sendTcp(zoneStatusFrame(5));
    ASSERT_TRUE(waitUntil([&] { return zonesAtMain().size() == 5; }));
    EXPECT_EQ(zonesAtMain(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(log.contains("E MessageDecoder : Unknown op code: 500"));
    EXPECT_EQ(state(), ProcessorState::connected);
    EXPECT_TRUE(events().empty());
}

TEST_F(Loop, StrangersDatagramDoesNotCostTheDevice) {
    connectSim(identity);
    LabHost stranger(2);
    HostedSimController other(stranger, SimIdentity{.identifier = DeviceIdentifier::talvo11B});
    other->sendUdp(stranger.programAddress(), 2430, ascii("Talvo11A") + hex("F4 01 00 00"));
    other->sendUdp(Ipv4Address::broadcast(), 2430, ascii("Talvo11A") + hex("F4 01 00 00"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Unknown op code: 500"); }));
    settle();
    EXPECT_EQ(state(), ProcessorState::connected);
    EXPECT_TRUE(events().empty());
}

TEST_F(Loop, StatusBurstLeavesNoQueueBehind) {
    connectSim(identity);
    Bytes burst;
    for (std::uint16_t i = 0; i < 5000; ++i) {
        const Bytes frame = zoneStatusFrame(i % 64);
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(sim->sendTcp(burst));
    std::size_t atMain = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            atMain = messagesOf<RXWorkerMessage>().size();
            return atMain == 5000;
        },
        20000))
        << atMain;
    std::size_t queued = 1;
    worker->inspect([&](RemoteAgentProcessor& p) { queued = p.queuedMessageCount(); });
    EXPECT_EQ(queued, 0U) << "status replies have gone to the main side; nothing waits for them";
    EXPECT_EQ(state(), ProcessorState::connected);
}

TEST_F(Loop, StoppingTheWorkerSendsQuitWhileTheLoopStillRuns) {
    connectSim(identity);
    worker->stop();
    ASSERT_TRUE(sim->waitForFrame(OpCode::quit, ms(2000)));
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
}

TEST_F(Loop, PeerClosingTheLinkDisconnectsWithoutAnError) {
    connectSim(identity);
    sim->closeLink();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    EXPECT_EQ(events(), std::vector<std::string>{"Event.deviceDisconnected"});
    EXPECT_TRUE(
        log.contains("E RemoteAgentProcessor : Error in main loop SocketException: TCP "
                     "connection has dropped"));
    EXPECT_EQ(state(), ProcessorState::disconnected);
}

TEST_F(Loop, DisconnectSendsQuitBeforeTheFinAndReportsOnce) {
    connectSim(identity);
    post<DisconnectWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    ASSERT_TRUE(sim->waitForFrame(OpCode::quit, ms(2000)));
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
    EXPECT_TRUE(sim->frames().back().hasCode(OpCode::quit) || sim->frames().back().bytes.empty());
    post<DisconnectWorkerMessage>();
    settle();
    EXPECT_EQ(events(), std::vector<std::string>{"Event.deviceDisconnected"});
    EXPECT_EQ(messagesOf<EventWorkerMessage>()[0]->device->address(), host.hostAddress());
}

// The same loop on a clock that only the test moves.
class LoopOnManualTime : public Loop {
protected:
    LoopOnManualTime() { useManualTime(); }

    void expectNothingOfTheDeadLinkArrives(const std::function<void()>& giveUp);
    void cutAndMoveTheDimmer();
    std::chrono::milliseconds reconnect();
    void moveTheDimmerOverTheNewLinkOnly();

    // The scene commands that reached the controller, oldest first: "on" or
    // "dimmer <value>".
    std::vector<std::string> triggersAtSim() {
        std::vector<std::string> out;
        for (const auto& frame : sim->frames()) {
            if (!frame.hasCode(OpCode::sceneTrigger)) {
                continue;
            }
            // Id, 1, length, command, payload length, scene, mode, value.
            const Bytes body = frame.body();
            if (body.size() >= 19 && body[12] == 5) {
                out.push_back("dimmer " + std::to_string(body[17] | (body[18] << 8)));
            } else {
                out.push_back(body.size() > 12 && body[12] == 1 ? "on" : frame.describe());
            }
        }
        return out;
    }

    // The local port of the engine's link to the controller, 0 without one.
    std::uint16_t linkPort() {
        std::uint16_t local = 0;
        worker->inspect([&](RemoteAgentProcessor& p) {
            sockaddr_in address{};
            socklen_t length = sizeof address;
            const int fd = p.tcp().socketDescriptor();
            if (fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
                local = ntohs(address.sin_port);
            }
        });
        return local;
    }

    bool closeIsWatched() {
        bool flushing = true;
        worker->inspect([&](RemoteAgentProcessor& p) { flushing = p.tcp().isFlushing(); });
        return flushing;
    }

    std::size_t alivesAtSim() {
        std::size_t n = 0;
        for (const auto& frame : sim->frames()) {
            n += frame.hasCode(OpCode::tcpAlive) ? 1U : 0U;
        }
        return n;
    }
};

TEST_F(LoopOnManualTime, SilentPeerGetsAlivesThenIsGivenUp) {
    connectSim(identity);
    // Each move ends in a pass: the loop sleeps 50 ms at most.
    advance(4950);
    EXPECT_EQ(alivesAtSim(), 0U) << "quiet for less than 5 s";
    advance(50);
    ASSERT_TRUE(waitUntil([&] { return alivesAtSim() == 1; })) << "the first alive at 5 s";
    for (std::size_t n = 2; n <= 5; ++n) {
        advance(1000);
        ASSERT_TRUE(waitUntil([&] { return alivesAtSim() == n; })) << "then one a second";
    }
    EXPECT_TRUE(events().empty());
    advance(1001);
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    EXPECT_EQ(events(), std::vector<std::string>{"Event.deviceDisconnected"}) << "and no error";
    EXPECT_TRUE(log.contains("TCP connection idle time limit reached - disconnecting"));
}

// On a busy machine the clock moves on while a pass runs; here every reading
// moves it on by 1 ms. The pass that sent a paced frame still wakes the loop
// when the next one is due, not a reading later: with the clock moved to that
// time, the next frame goes (a wake-up set a millisecond late would wait for
// the next move of the clock, a whole interval in a test that moves it by
// intervals).
TEST_F(LoopOnManualTime, APacedFrameGoesWhenDueWhileTheClockMovesInEveryPass) {
    connectSim(identity);  // a Talvo 11: one frame every 50 ms
    const auto waiting = [&] {
        std::size_t n = 0;
        worker->inspect([&](RemoteAgentProcessor& p) { n = p.txQueue().length(); });
        return n;
    };
    for (std::uint16_t zone = 1; zone <= 4; ++zone) {
        send(zone);
    }
    // The clock stands still: all four wait for the interval after the login.
    ASSERT_TRUE(waitUntil([&] { return waiting() == 4; })) << waiting();
    manualTime->moveOnEveryReading(1);
    for (std::size_t sent = 1; sent <= 4; ++sent) {
        SCOPED_TRACE(sent);
        std::optional<std::int64_t> due;
        worker->inspect([&](RemoteAgentProcessor& p) { due = p.txQueue().nextDueAt(20); });
        ASSERT_TRUE(due.has_value());
        const std::int64_t now = manualTime->peekMillis();
        ASSERT_LT(now, *due) << "the readings so far have not made the frame due";
        advance(*due - now);
        std::optional<std::int64_t> nextPass;
        worker->inspect([&](RemoteAgentProcessor& p) { nextPass = p.nextPassAt(); });
        ASSERT_EQ(waiting(), 4 - sent) << "the frame due at " << *due << " waits for a pass at "
                                       << ::testing::PrintToString(nextPass);
        ASSERT_TRUE(waitUntil([&] { return zonesAtSim().size() == sent; }));
    }
    EXPECT_EQ(zonesAtSim(), (std::vector<int>{1, 2, 3, 4}));
}

TXMessagePtr sceneCommand(TriggerCommand command, std::optional<std::uint32_t> value) {
    SceneTriggerPayload payload;
    payload.scene = 3;
    payload.mode = 0;
    payload.value = value;
    return std::make_shared<SceneTriggerTXMessage>(command, payload);
}

// The cable is pulled while the user moves the dimmer, and the program gives
// the link up: what went into the dead link must not reach the controller
// when the cable is back. `giveUp` makes the program give it up.
// The cable is pulled, and the user moves the dimmer and starts a scene: the
// commands are written into the dead link.
void LoopOnManualTime::cutAndMoveTheDimmer() {
    // A controller with a reply still unacknowledged would retransmit it when
    // the link is back, meet the program's reset and let go by itself.
    ASSERT_TRUE(waitUntil([&] { return sim->allSentIsAcknowledged(); }));
    host.setHostLinkUp(false);
    sim->clearFrames();
    post<TXWorkerMessage>(sceneCommand(TriggerCommand::sceneDimmerSet, 62914), "dimmerSlider");
    advance(100);
    post<TXWorkerMessage>(sceneCommand(TriggerCommand::sceneDimmerSet, 57015), "dimmerSlider");
    advance(100);
    post<TXWorkerMessage>(sceneCommand(TriggerCommand::sceneOn, std::nullopt));
    advance(100);
    std::size_t waiting = 1;
    worker->inspect([&](RemoteAgentProcessor& p) { waiting = p.txQueue().length(); });
    ASSERT_EQ(waiting, 0U) << "the commands were written into the link";
}

// Connects the controller again, with the engine's clock standing still: a
// login that completes is well inside the connect and salt time-outs. How
// long it took.
std::chrono::milliseconds LoopOnManualTime::reconnect() {
    received.clear();
    const auto device = simDevice(identity, host.hostAddress());
    const auto start = std::chrono::steady_clock::now();
    post<ConnectLocalWorkerMessage>(*device, std::nullopt);
    EXPECT_TRUE(waitForEvent(Event::deviceConnected)) << ::testing::PrintToString(events());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Event.deviceConnecting", "Event.deviceConnected"}));
    return took;
}

// Over the link that reconnect() made, the dimmer moves: that command, and
// nothing written into the dead link before it, reaches the controller, over
// its second connection. Served one at a time, the dead link had ended before
// the new one was served, so nothing of it can come any more.
void LoopOnManualTime::moveTheDimmerOverTheNewLinkOnly() {
    post<TXWorkerMessage>(sceneCommand(TriggerCommand::sceneDimmerSet, 4660), "dimmerSlider");
    advance(50);
    ASSERT_TRUE(waitUntil([&] { return !triggersAtSim().empty(); }));
    EXPECT_EQ(sim->connections(), 2U);
    EXPECT_EQ(triggersAtSim(), std::vector<std::string>{"dimmer 4660"})
        << "nothing moved into the dead link arrived";
}

void LoopOnManualTime::expectNothingOfTheDeadLinkArrives(const std::function<void()>& giveUp) {
    connectSim(identity);
    ASSERT_TRUE(sim->probeIdleLink());
    ASSERT_NO_FATAL_FAILURE(cutAndMoveTheDimmer());
    giveUp();
    ASSERT_TRUE(advanceUntil(Event::deviceDisconnected, 100, 11000).has_value());

    host.setHostLinkUp(true);
    const auto restored = std::chrono::steady_clock::now();
    // The controller's probe crosses the restored link and meets the program's
    // reset, which ends the link there: from then on nothing of it can arrive.
    // A link that was only closed would instead deliver its queue, retransmitted
    // within seconds, and then its FIN.
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
    const auto watched = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - restored);
    std::vector<std::string> arrived;
    for (const auto& frame : sim->frames()) {
        const auto after =
            std::chrono::duration_cast<std::chrono::milliseconds>(frame.receivedAt - restored);
        arrived.push_back(frame.describe() + ", " + std::to_string(after.count()) +
                          " ms after the link came back");
    }
    EXPECT_TRUE(arrived.empty()) << ::testing::PrintToString(arrived);
    RecordProperty("watchedAfterRestoreMillis", static_cast<int>(watched.count()));
    std::printf("link watched for %lld ms after it came back\n",
                static_cast<long long>(watched.count()));
}

TEST_F(LoopOnManualTime, CommandsWrittenIntoADeadLinkDoNotArriveAfterTheDrop) {
    expectNothingOfTheDeadLinkArrives([] {});
    EXPECT_TRUE(log.contains("TCP connection idle time limit reached - disconnecting"));
}

// The shell gives the link up when the last network interface goes: it asks
// for a disconnect of a lost link, which sends no quit and resets the link.
TEST_F(LoopOnManualTime, ALostLinkThatTheShellDisconnectsDeliversNothingLater) {
    expectNothingOfTheDeadLinkArrives([&] { post<DisconnectWorkerMessage>(true); });
    EXPECT_FALSE(log.contains("TCP connection idle time limit reached - disconnecting"))
        << "the shell's request, not the idle limit, ended the link";
}

// A small controller serves one client at a time, has no keep-alive and never
// drops an idle client: after a silent cut it holds the dead link for as long
// as it runs, and a new connection from any other port waits behind it.
TEST_F(LoopOnManualTime, AfterASilentCutTheControllerIsReachedAgain) {
    connectSim(identity);
    ASSERT_NO_FATAL_FAILURE(cutAndMoveTheDimmer());
    ASSERT_TRUE(advanceUntil(Event::deviceDisconnected, 100, 11000).has_value());
    EXPECT_TRUE(log.contains("TCP connection idle time limit reached - disconnecting"));
    host.setHostLinkUp(true);
    EXPECT_TRUE(sim->clientConnected()) << "the controller still holds the dead link";

    const auto took = reconnect();
    ASSERT_NO_FATAL_FAILURE(moveTheDimmerOverTheNewLinkOnly());
    RecordProperty("reconnectMillis", static_cast<int>(took.count()));
    std::printf("reconnected in %lld ms after the cut link came back\n",
                static_cast<long long>(took.count()));
}

// The user taps the connected row while the link is silently dead: the quit
// and the close are never acknowledged, and neither they nor the commands
// before them may reach the controller when the link comes back.
TEST_F(LoopOnManualTime, AnAskedForDisconnectOnADeadLinkDeliversNothingWhenItComesBack) {
    connectSim(identity);
    ASSERT_NO_FATAL_FAILURE(cutAndMoveTheDimmer());
    post<DisconnectWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    advance(1000);  // the close has had a second to be acknowledged
    ASSERT_TRUE(waitUntil([&] { return !closeIsWatched(); }));
    host.setHostLinkUp(true);

    reconnect();
    ASSERT_NO_FATAL_FAILURE(moveTheDimmerOverTheNewLinkOnly());
    EXPECT_FALSE(sim->waitForFrame(OpCode::quit, ms(0)).has_value()) << "nor the quit";
}

// As above, but the system's bound on unacknowledged data runs out while the
// close is still watched (the engine's clock stands still, so the watch's
// second never ends): the close was never acknowledged and the controller
// still holds the link, so the next connection comes from its port, which
// makes the controller let the dead one go.
TEST_F(LoopOnManualTime, ACloseTheSystemEndsInsideItsWatchLetsTheControllerBeReachedAgain) {
    connectSim(identity);
    const std::uint16_t oldPort = linkPort();
    ASSERT_NE(oldPort, 0);
    ASSERT_NO_FATAL_FAILURE(cutAndMoveTheDimmer());
    post<DisconnectWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    ASSERT_TRUE(closeIsWatched());
    ASSERT_TRUE(waitUntil([&] { return !closeIsWatched(); })) << "the system ends the close";
    EXPECT_FALSE(log.contains("Cannot discard the unsent data"))
        << ::testing::PrintToString(log.lines());
    host.setHostLinkUp(true);
    EXPECT_TRUE(sim->clientConnected()) << "the controller still holds the dead link";

    reconnect();
    EXPECT_TRUE(log.contains("I TCPTransceiver : Attempting to connect : 10.99.1.1:" +
                             std::to_string(oldPort) + " --> 10.99.1.2:"));
    ASSERT_NO_FATAL_FAILURE(moveTheDimmerOverTheNewLinkOnly());
    EXPECT_FALSE(sim->waitForFrame(OpCode::quit, ms(0)).has_value()) << "nor the quit";
}

TEST_F(LoopOnManualTime, IdleLoopRunsTwentyPassesASecond) {
    // One second in steps of 10 ms, each run to its end before the next.
    auto passesInOneSecond = [&] {
        const std::uint64_t before = passes();
        for (int step = 0; step < 100; ++step) {
            advance(10);
        }
        return passes() - before;
    };
    const std::uint64_t disconnected = passesInOneSecond();
    EXPECT_GE(disconnected, 19U) << "the loop is alive";
    EXPECT_LE(disconnected, 21U) << "disconnected: one pass every 50 ms";
    connectSim(identity);
    const std::uint64_t connected = passesInOneSecond();
    EXPECT_GE(connected, 19U) << "the loop is alive";
    EXPECT_LE(connected, 21U) << "connected and idle: one pass every 50 ms";
}

TEST_F(Loop, SendWithoutADeviceIsAnErrorEventWithoutALogLine) {
    worker->inspect([](RemoteAgentProcessor& p) { p.sendTX(std::make_shared<QuitTXMessage>()); });
    ASSERT_TRUE(waitForEvent(Event::error));
    EXPECT_EQ(eventMessages()[0]->message,
              "Unable to send message when not connected to controller");
    EXPECT_FALSE(log.contains("Unable to send message"));
}

class Download : public Loop {
protected:
    Bytes content(std::size_t n) {
        Bytes out(n);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::uint8_t>('a' + i % 26);
        }
        return out;
    }
    std::vector<const FileWorkerMessage*> files() { return messagesOf<FileWorkerMessage>(); }
};

TEST_F(Download, OneAndThreeBlockFiles) {
    connectSim(identity);
    auto served = installFileServer(*sim, {.content = content(300)});
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files()[0]->path, "Show1/show_map.xml");
    EXPECT_EQ(files()[0]->bytes, content(300));
    EXPECT_EQ(served->firstRequests, 1);
    EXPECT_EQ(served->nextRequests, 0);

    served = installFileServer(*sim, {.content = content(1100)});
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");  // pending: sends nothing
    ASSERT_TRUE(waitUntil([&] { return files().size() == 2; }));
    EXPECT_EQ(files()[1]->bytes, content(1100));
    EXPECT_EQ(served->firstRequests, 1);
    EXPECT_EQ(served->nextRequests, 2);
    EXPECT_EQ(served->badRequests, 0);
    int withFlag = 0;
    for (const auto& frame : sim->frames()) {
        if (frame.hasCode(OpCode::readFile) && frame.body()[32] == 1) {
            ++withFlag;
        }
    }
    EXPECT_EQ(withFlag, 2);
}

TEST_F(Download, ShowMapOfSeveralBlocksIsReadIntoZones) {
    connectSim(identity);
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><root><showName>Show1</showName>)"
        R"(<timestamp>2024-05-01T10:00:00</timestamp><UUID>0b5e</UUID>)"
        R"(<wrbversion>3</wrbversion><software>4.2</software><channelCount>512</channelCount>)"
        R"(<Scenes>)";
    for (int i = 0; i < 30; ++i) {
        xml += R"(<SceneEntry index=")" + std::to_string(i) + R"("><Scene name="Scene )" +
               std::to_string(i) + R"(" affectedPage="0"/></SceneEntry>)";
    }
    xml += R"(</Scenes><Pages><PageEntry index="0"><Page name="Main" affectedZone="0" )"
           R"(userActionAllowed="yes"><Synchronisation enabled="no"/></Page></PageEntry></Pages>)"
           R"(<Zones><ZoneEntry index="0"><Zone name="Stage"/></ZoneEntry></Zones></root>)";
    ASSERT_GT(xml.size(), 1024U) << "the file must span several blocks";
    installFileServer(*sim, {.content = ascii(xml)});
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    const auto map = ShowMapImporter::import(files()[0]->bytes);
    ASSERT_TRUE(map.has_value());
    ASSERT_EQ(map->zones.size(), 1U);
    EXPECT_EQ(map->zones[0].name, "Stage");
    EXPECT_EQ(map->zones[0].scenes.size(), 30U);
    EXPECT_EQ(map->zones[0].scenes[29].name, "Scene 29");
}

TEST_F(Download, SizedBlocksOfTheSoftwareProducts) {
    SimIdentity software{.identifier = DeviceIdentifier::pommerix, .serial = 8, .name = "PC"};
    sim->setIdentity(software);
    connectSim(software);
    auto served = installFileServer(*sim, {.content = content(700), .sized = true});
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files()[0]->bytes, content(700));
    const auto request = sim->waitForFrame(OpCode::readFile, ms(100));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body().size(), 38U) << "no block space for the software products";
}

// A block that states more data than it carries ends the download; the main
// side, waiting for the file, is told that none comes.
TEST_F(Download, ABrokenBlockEndsTheDownloadWithWordOfIt) {
    connectSim(identity);
    int asked = 0;
    sim->onFrame(OpCode::readFile, [&asked](const SimFrame&) -> std::vector<Bytes> {
        ++asked;
        Bytes block = ascii("Show1/show_map.xml") + zeros(14) + hex("00 00 58 02 00 00");
        block.resize(block.size() + 512, 'x');  // states 600 bytes, carries 512
        return {simFrame(DeviceIdentifier::talvo11A, 32, block)};
    });
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files()[0]->path, "Show1/show_map.xml");
    EXPECT_FALSE(files()[0]->complete);
    EXPECT_TRUE(files()[0]->bytes.empty());
    EXPECT_EQ(files()[0]->text(), "FileWorkerMessage(Show1/show_map.xml, failed)");
    EXPECT_TRUE(log.contains("states 600 data bytes but carries 512; download dropped"));
    std::size_t downloads = 1;
    worker->inspect([&](RemoteAgentProcessor& p) { downloads = p.downloadCount(); });
    EXPECT_EQ(downloads, 0U);
    EXPECT_EQ(asked, 1);

    // A new request starts over.
    installFileServer(*sim, {.content = content(300)});
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 2; }));
    EXPECT_TRUE(files()[1]->complete);
    EXPECT_EQ(files()[1]->bytes, content(300));
}

// The last block of the show map, carrying `data`.
Bytes lastShowMapBlock(const std::string& data) {
    Bytes block = ascii("Show1/show_map.xml") + zeros(14) + hex("00 00") +
                  Bytes{static_cast<std::uint8_t>(data.size()), 0} + hex("00 00") + ascii(data);
    block.resize(block.size() + 512 - data.size(), 0);
    return simFrame(DeviceIdentifier::talvo11A, 32, block);
}

// Anyone on the network can send a datagram from the device's address: a
// download asked for over the TCP link takes its blocks from the link only.
TEST_F(Download, ABlockByDatagramDoesNotCompleteADownloadOverTheLink) {
    connectSim(identity);
    std::atomic<int> asked{0};
    sim->onFrame(OpCode::readFile, [&asked](const SimFrame&) -> std::vector<Bytes> {
        ++asked;
        return {};
    });
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    sim->sendUdp(host.programAddress(), 2430, lastShowMapBlock("forged"));
    // Datagrams from one sender reach the same socket in order: once the
    // status behind the block is in, the block has been looked at.
    sim->sendUdp(host.programAddress(), 2430, zoneStatusFrame(7));
    ASSERT_TRUE(waitUntil([&] { return !zonesAtMain().empty(); }));
    settle();  // what the same pass made of the block has reached this side too
    EXPECT_EQ(zonesAtMain(), std::vector<int>{7}) << "the device's status datagrams still count";
    EXPECT_TRUE(files().empty());

    ASSERT_TRUE(sim->sendTcp(lastShowMapBlock("genuine")));
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files()[0]->bytes, ascii("genuine"));
    EXPECT_TRUE(files()[0]->complete);
}

// A scene-name record as a Talvo 11 sends it: message id, two words, the
// scene (0xFFFF: the end record), the name's length and the name.
Bytes sceneNameFrame(const std::string& sceneAndLength, const std::string& name) {
    return simFrame(
        DeviceIdentifier::talvo11A, 0x0117,
        hex("01 00 00 00 00 00 00 00  00 00  00 00") + hex(sceneAndLength) + ascii(name));
}

std::vector<std::string> sceneNamesAt(const std::vector<const RXWorkerMessage*>& messages) {
    std::vector<std::string> out;
    for (const auto* rx : messages) {
        if (const auto* n = dynamic_cast<const SceneNameRXMessage*>(rx->message.get())) {
            out.push_back(n->name() ? *n->name() : "(end)");
        }
    }
    return out;
}

// The scene names of a TCP device were asked for over its link: a record by
// datagram from the device's address, a name or the end of the list, is not
// one of them.
TEST_F(Loop, SceneNamesByDatagramDoNotCountForADeviceOnTheLink) {
    connectSim(identity);
    const std::vector<std::pair<std::string, Bytes>> forged{
        {"a name", sceneNameFrame("03 00  06 00", "Forged")},
        {"the end record", sceneNameFrame("FF FF  00 00", "")},
    };
    std::uint16_t marker = 20;
    for (const auto& [what, frame] : forged) {
        sim->sendUdp(host.programAddress(), 2430, frame);
        // Datagrams from one sender reach the same socket in order: once the
        // status behind the record is in, the record has been looked at.
        sim->sendUdp(host.programAddress(), 2430, zoneStatusFrame(++marker));
        ASSERT_TRUE(waitUntil([&] {
            const auto zones = zonesAtMain();
            return std::find(zones.begin(), zones.end(), marker) != zones.end();
        })) << what;
        settle();
        EXPECT_EQ(sceneNamesAt(messagesOf<RXWorkerMessage>()), std::vector<std::string>{}) << what;
    }
    EXPECT_EQ(zonesAtMain(), (std::vector<int>{21, 22})) << "the device's status datagrams count";

    ASSERT_TRUE(sim->sendTcp(sceneNameFrame("03 00  05 00", "Intro")));
    ASSERT_TRUE(sim->sendTcp(sceneNameFrame("FF FF  00 00", "")));
    ASSERT_TRUE(waitUntil([&] { return sceneNamesAt(messagesOf<RXWorkerMessage>()).size() == 2; }));
    EXPECT_EQ(sceneNamesAt(messagesOf<RXWorkerMessage>()),
              (std::vector<std::string>{"Intro", "(end)"}));
}

TEST_F(Download, UnrequestedBlocksAreRefusedAndADisconnectStartsOver) {
    connectSim(identity);
    Bytes block = ascii("Other/file.txt") + zeros(18) + hex("00 00 03 00 00 00") + ascii("abc");
    block.resize(block.size() + 509, 0);
    sim->sendTcp(simFrame(DeviceIdentifier::talvo11A, 32, block));
    ASSERT_TRUE(waitUntil([&] { return log.contains("which was never requested"); }));
    EXPECT_TRUE(files().empty());

    // The device stalls after the first block; the download ends with the link.
    int answered = 0;
    sim->onFrame(OpCode::readFile, [&answered, this](const SimFrame&) -> std::vector<Bytes> {
        if (answered++ > 0) {
            return {};
        }
        Bytes first = ascii("Show1/show_map.xml") + zeros(14) + hex("01 00 00 02 00 00");
        first.resize(first.size() + 512, 'x');
        return {simFrame(DeviceIdentifier::talvo11A, 32, first)};
    });
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    post<DisconnectWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceDisconnected));
    std::size_t downloads = 1;
    worker->inspect([&](RemoteAgentProcessor& p) { downloads = p.downloadCount(); });
    EXPECT_EQ(downloads, 0U);

    installFileServer(*sim, {.content = content(600)});
    auto device = simDevice(identity, host.hostAddress());
    connect(*device);
    post<LoadShowMapWorkerMessage>("Show1/show_map.xml");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files()[0]->bytes, content(600));
}

}  // namespace
}  // namespace qr
