#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpSocket>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/Hex.hpp"
#include "support/Lab.hpp"
#include "support/SimController.hpp"
#include "support/SimFrames.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace std::chrono_literals;
using test::ascii;
using test::hex;
using test::HostedSimController;
using test::LabHost;
using test::SimFrame;
using test::SimFrameReader;
using test::SimIdentity;
using test::SimLink;
using test::waitUntil;
using test::zeros;
using Clock = std::chrono::steady_clock;

// Every frame the simulator records must name programSide as its peer, and ProgramUdp keeps only
// datagrams whose sender is hostSide.
const Ipv4Address programSide(10, 99, 1, 1);
const Ipv4Address hostSide(10, 99, 1, 2);

// An 8-character identifier gives a 14-byte poll: 8 text bytes plus the fixed 6-byte tail, the
// length shown as [14] in the tool's log line.
Bytes pollFor(const char* identifierText) {
    return ascii(identifierText) + hex("00 00 12 00 00 00");
}

// Copies the bytes into a new QByteArray; the size is cast because Bytes counts in size_t and Qt
// in qsizetype.
QByteArray toQt(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

Bytes fromQt(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

// A UDP socket of the program's side of the lab that keeps what one peer sends.
class ProgramUdp {
public:
    // Port 0 lets the system pick a free port, which port() then reports; a failed bind throws so
    // the test stops instead of waiting for replies that cannot arrive.
    explicit ProgramUdp(std::uint16_t port) {
        if (!socket_.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress)) {
            throw std::runtime_error("program-side bind failed");
        }
    }
    std::uint16_t port() const { return socket_.localPort(); }
    void send(Ipv4Address to, const Bytes& bytes) {
        // Always targets port 2430, where the simulator listens for UDP whatever its TCP port.
        socket_.writeDatagram(toQt(bytes), QHostAddress(to.value()), 2430);
    }
    // Datagrams from the host side, oldest first; our own broadcasts are left out.
    const std::vector<Bytes>& heard() {
        // Drains every pending datagram on each call and appends the matching ones, so the
        // returned list only grows and repeated calls never lose earlier replies.
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_.receiveDatagram();
            // Both the sender address and source port 2430 must match; anything else arriving on
            // the shared port is dropped.
            if (Ipv4Address(d.senderAddress().toIPv4Address()) == hostSide &&
                d.senderPort() == 2430) {
                heard_.push_back(fromQt(d.data()));
            }
        }
        return heard_;
    }
    bool waitForDatagrams(std::size_t count) {
        return waitUntil([&] { return heard().size() >= count; });
    }

private:
    QUdpSocket socket_;
    std::vector<Bytes> heard_;
};

// A plain TCP client that notes each read with its arrival time.
class ProgramTcp {
public:
    struct Chunk {
        Clock::time_point at;
        Bytes bytes;
    };

    explicit ProgramTcp(std::uint16_t port = 2431) {
        // The handlers are connected before connectToHost so no early data or disconnect is
        // missed; the constructor then blocks until connected or throws.
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            // Each readyRead becomes one chunk stamped on arrival; the split, merge and timing
            // tests read chunk boundaries and times from here.
            chunks_.push_back({Clock::now(), fromQt(socket_.readAll())});
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
        socket_.connectToHost(QHostAddress(hostSide.value()), port);
        if (!waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; })) {
            throw std::runtime_error("cannot connect to the simulated controller");
        }
    }
    std::uint16_t localPort() const { return socket_.localPort(); }
    void write(const Bytes& bytes) {
        socket_.write(toQt(bytes));
        socket_.flush();
    }
    const std::vector<Chunk>& chunks() const { return chunks_; }
    // Rebuilt from all chunks on every call, so waitForBytes sees everything received since the
    // last clear.
    Bytes received() const {
        Bytes all;
        for (const Chunk& chunk : chunks_) {
            all = all + chunk.bytes;
        }
        return all;
    }
    bool waitForBytes(std::size_t count) {
        return waitUntil([&] { return received().size() >= count; });
    }
    bool waitForClose() {
        return waitUntil([&] { return closed_; });
    }
    // Drops the collected chunks only; closed_ keeps its value.
    void clear() { chunks_.clear(); }
    void close() { socket_.disconnectFromHost(); }

private:
    QTcpSocket socket_;
    std::vector<Chunk> chunks_;
    bool closed_ = false;
};

// The identity whose poll answer, over UDP and TCP alike, is stagePollReply; tcpPort 2431 is the
// port ProgramTcp connects to by default.
SimIdentity stageIdentity() {
    SimIdentity id;
    id.identifier = DeviceIdentifier::talvo11A;
    id.serial = 0x12345;
    id.firmwareVersion = 0x131;
    id.name = "Stage";
    id.tcpPort = 2431;
    id.deviceState = DeviceState::live;
    return id;
}

// The exact bytes expected for stageIdentity; the parts add up to 58 bytes: 8 + 2 + 5 + 5 + 10 + 2
// + 4 + 4 + 10 + 1 + 5 + 2.
const Bytes stagePollReply = ascii("Talvo11A") + hex("C9 00") + ascii("Stage") + zeros(5) +
                             zeros(10) + hex("31 01") + zeros(4) + hex("45 23 01 00") + zeros(10) +
                             hex("01") + zeros(5) + hex("7F 09");

// A frame of the length of a poll reply, to watch what the faults do to it.
const Bytes frame58 = ascii("Talvo11A") + hex("25 00") + hex("01 02 03 04 05 06 07 08") + zeros(40);

// 18 bytes: 8 identifier bytes, 2 bytes, the id byte and 7 zeros. The id makes each copy distinct,
// so the merge and drop tests can tell which frames arrived.
Bytes tcpAlive(std::uint8_t id) {
    return ascii("Talvo11A") + hex("12 00") + Bytes{id} + zeros(7);
}

TEST(SimFrameReader, CutsTheProgramsFramesByTheirBodyLength) {
    // Every frame the program sends, one of each length rule; the reader gets
    // the stream one byte at a time, so no frame is helped by a lucky boundary.
    const std::vector<Bytes> frames = {
        pollFor("KORV_ALL"),
        tcpAlive(1),
        ascii("Brond_U1") + hex("65 00") + hex("02 FF 01"),
        ascii("Brond_3A") + hex("65 00") + hex("04 01 10 00"),
        ascii("Talvo_7B") + hex("6D 00") + hex("03 00 01 00 02 00 F4 01 00 00"),
        ascii("TALVO10A") + hex("6D 00") + hex("03 00 00 02 10 00 20 00 00 00 56 34 12 00"),
        ascii("Talvo11A") + hex("1F 00") + ascii("Show1/show_map.xml") + zeros(14) +
            hex("01 00 00 02 00 00") + zeros(512),
        ascii("Brond_3A") + hex("1F 00") + ascii("Show1/show_map.xml") + zeros(14) +
            hex("00 00 00 00 00 00"),
        ascii("Talvo11A") + hex("0A 01") + hex("09 00 00 00 00 00 00 00") + hex("01 00 1E 00") +
            hex("0B 06 02 00 00 00 80 00"),
        ascii("Talvo11A") + hex("48 00") + hex("05 00 00 00 00 00 00 00") + ascii("remote") +
            zeros(26) + Bytes(32, 0xAA) + Bytes(32, 0x55),
        ascii("Talvo11A") + hex("25 00") + hex("01 00 00 00 00 00 00 00 03 00"),
        ascii("Talvo11A") + hex("17 01") + hex("01 00 00 00 00 00 00 00 2C 01 20 00"),
        ascii("Talvo_7B") + hex("6E 00"),
        ascii("Talvo11A") + hex("3C 00 00 00 00 00"),
    };
    Bytes stream = ascii("xyz");
    for (const Bytes& frame : frames) {
        stream = stream + frame;
    }
    // 15 bytes of a frame whose body is not complete; they must stay in the reader rather than
    // come out as a frame.
    const Bytes partial = ascii("Talvo11A") + hex("25 00") + hex("01 02 03 04 05");
    stream = stream + partial;

    SimFrameReader reader;
    std::vector<Bytes> got;
    // Appending one byte at a time forces the reader to keep partial frames across calls, and
    // takeFrames is drained after each byte.
    for (const std::uint8_t byte : stream) {
        reader.append(std::span(&byte, 1));
        for (Bytes& frame : reader.takeFrames()) {
            got.push_back(std::move(frame));
        }
    }
    ASSERT_EQ(got.size(), frames.size() + 1);
    EXPECT_EQ(got[0], ascii("xyz")) << "bytes before any identifier come out as junk";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(got[i + 1], frames[i]) << "frame " << i << ": " << test::toHex(got[i + 1]);
    }
    EXPECT_EQ(reader.pendingBytes(), partial.size()) << "an incomplete frame waits";

    SimFrame junk;
    junk.bytes = got[0];
    EXPECT_EQ(junk.identifier(), std::nullopt);
    EXPECT_EQ(junk.code(), std::nullopt);

    // A frame the program never sends ends at the next identifier, or with
    // the bytes at hand.
    SimFrameReader other;
    const Bytes unknown = ascii("Talvo11A") + hex("C9 00") + ascii("ab");
    const Bytes quit = ascii("Talvo11A") + hex("3C 00 00 00 00 00");
    // All bytes arrive at once here. The first unknown frame is cut where quit's identifier
    // starts, quit is cut by its own length, and the last unknown frame ends with the data,
    // leaving nothing pending.
    other.append(unknown + quit + unknown);
    EXPECT_EQ(other.takeFrames(), (std::vector<Bytes>{unknown, quit, unknown}));
    EXPECT_EQ(other.pendingBytes(), 0U);
}

TEST(SimControllerLab, AnswersBroadcastPollsForAllAndForItsOwnIdentifier) {
    // A second identity with no TCP listener, to show that UDP polls are answered without TCP.
    SimIdentity brond;
    brond.identifier = DeviceIdentifier::brondU1;
    brond.serial = 0x1234;
    brond.firmwareVersion = 7;
    brond.name = "Lobby wall";
    brond.devicePassword = "1234";
    struct Case {
        SimIdentity identity;
        bool listenTcp;
        const char* ownText;
        const char* foreignText;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {stageIdentity(), true, "Talvo11A", "Brond_U1", stagePollReply},
        {brond, false, "Brond_U1", "Talvo_7B",
         ascii("Brond_U1") + hex("01 00") + ascii("Lobby wall") + ascii("1234") + zeros(6) +
             hex("00 07 34 12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownText);
        LabHost host(1);
        HostedSimController sim(host, test::SimController::Options{c.identity, c.listenTcp});
        ProgramUdp poller(2430);
        const Ipv4Address everyone = Ipv4Address::broadcast();
        // Three broadcasts: one for another device's identifier, one for this one and one for all.
        // Only the last two are answered, so two replies are awaited.
        poller.send(everyone, pollFor(c.foreignText));
        poller.send(everyone, pollFor(c.ownText));
        poller.send(everyone, pollFor("KORV_ALL"));
        ASSERT_TRUE(poller.waitForDatagrams(2));

        // A unicast poll from another port is answered to that port; it goes
        // out last, so a reply to the foreign poll would have come before.
        ProgramUdp other(0);
        other.send(hostSide, pollFor("KORV_ALL"));
        ASSERT_TRUE(other.waitForDatagrams(1));
        EXPECT_EQ(other.heard(), std::vector<Bytes>{c.reply});
        EXPECT_EQ(poller.heard(), (std::vector<Bytes>{c.reply, c.reply}));

        // The simulator records every poll it received, in arrival order, including the foreign
        // one it did not answer.
        ASSERT_TRUE(sim->waitForFrames(4, 5s));
        const auto frames = sim->frames();
        ASSERT_EQ(frames.size(), 4U);
        const std::vector<std::pair<const char*, std::uint16_t>> expected = {
            {c.foreignText, 2430},
            {c.ownText, 2430},
            {"KORV_ALL", 2430},
            {"KORV_ALL", other.port()}};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].link, SimLink::udp);
            EXPECT_EQ(frames[i].peerAddress, programSide);
            EXPECT_EQ(frames[i].peerPort, expected[i].second);
            EXPECT_EQ(frames[i].identifierText(), expected[i].first);
            EXPECT_EQ(frames[i].code(), 0);
            EXPECT_EQ(frames[i].bytes, pollFor(expected[i].first));
        }
    }
}

TEST(SimControllerLab, TcpClientGetsPollReplyAndScriptedRepliesAndFramesAreTimedInOrder) {
    LabHost host(1);
    HostedSimController sim(host, stageIdentity());
    const Bytes salt(32, 0x5A);
    // The handler answers each salt request with the first 8 bytes of the frame body, then 4 zeros
    // and the 32-byte salt.
    sim->onFrame(OpCode::tcpGetSalt, [&](const SimFrame& frame) {
        const Bytes body = frame.body();
        const Bytes id(body.begin(), body.begin() + 8);
        return std::vector<Bytes>{ascii("Talvo11A") + hex("47 00") + id + zeros(4) + salt};
    });

    ProgramTcp client;
    ASSERT_TRUE(sim->waitForClient(5s));
    EXPECT_EQ(sim->connections(), 1U);
    const Bytes zone = ascii("Talvo11A") + hex("25 00") + hex("01 00 00 00 00 00 00 00 03 00");
    const Bytes getSalt = ascii("Talvo11A") + hex("47 00") + hex("88 77 66 55 44 33 22 11");
    // The first 7 bytes of zone are only part of its identifier, so after this write only
    // tcpAlive(1) is complete. Waiting for that one frame makes sure the rest of zone arrives in a
    // later read.
    client.write(tcpAlive(1) + Bytes(zone.begin(), zone.begin() + 7));
    ASSERT_TRUE(sim->waitForFrames(1, 5s));
    // The end of zone and the whole poll travel in one write, which is why frames 1 and 2 share a
    // receivedAt below.
    client.write(Bytes(zone.begin() + 7, zone.end()) + pollFor("KORV_ALL"));
    ASSERT_TRUE(client.waitForBytes(stagePollReply.size()));
    EXPECT_EQ(client.received(), stagePollReply);

    client.clear();
    client.write(getSalt);
    const auto saltReply =
        ascii("Talvo11A") + hex("47 00") + hex("88 77 66 55 44 33 22 11") + zeros(4) + salt;
    ASSERT_TRUE(client.waitForBytes(saltReply.size()));
    EXPECT_EQ(client.received(), saltReply);
    const auto found = sim->waitForFrame(OpCode::tcpGetSalt, 1s);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->bytes, getSalt);

    // What is left of an unfinished frame when the link ends is recorded too.
    const Bytes unfinished = ascii("Talvo11A") + hex("25 00 01 02");
    // Taken while connected; every recorded frame must carry this port.
    const std::uint16_t clientPort = client.localPort();
    client.write(unfinished);
    client.close();
    // Five frames: the four complete ones plus the unfinished tail, which is recorded once the
    // link ends.
    ASSERT_TRUE(sim->waitForFrames(5, 5s));
    EXPECT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));

    const auto frames = sim->frames();
    const std::vector<Bytes> sent = {tcpAlive(1), zone, pollFor("KORV_ALL"), getSalt, unfinished};
    ASSERT_EQ(frames.size(), sent.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].link, SimLink::tcp);
        EXPECT_EQ(frames[i].peerAddress, programSide);
        EXPECT_EQ(frames[i].peerPort, clientPort);
        EXPECT_EQ(frames[i].bytes, sent[i]) << i;
    }
    EXPECT_EQ(frames[0].opCode(), OpCode::tcpAlive);
    EXPECT_EQ(frames[1].opCode(), OpCode::zoneStatus);
    EXPECT_EQ(frames[2].opCode(), OpCode::poll);
    EXPECT_EQ(frames[3].identifier(), DeviceIdentifier::talvo11A);
    EXPECT_GT(frames[1].receivedAt, frames[0].receivedAt) << "its end came in the second write";
    EXPECT_EQ(frames[2].receivedAt, frames[1].receivedAt) << "one read, one time";
    EXPECT_GT(frames[3].receivedAt, frames[2].receivedAt);
    EXPECT_GT(frames[4].receivedAt, frames[3].receivedAt);
}

TEST(SimControllerLab, SplitDelayAndMergeShapeTheWrites) {
    LabHost host(1);
    HostedSimController sim(host, stageIdentity());
    ProgramTcp client;
    ASSERT_TRUE(sim->waitForClient(5s));

    // With splitSize 20 and a 100 ms delay per write, the 58-byte frame goes out as 20, 20 and 18
    // bytes, the last no sooner than about three delays after start.
    test::TcpFaults faults;
    faults.splitSize = 20;
    faults.writeDelay = 100ms;
    sim->setFaults(faults);
    const auto start = Clock::now();
    ASSERT_TRUE(sim->sendTcp(frame58));
    ASSERT_TRUE(client.waitForBytes(frame58.size()));
    EXPECT_EQ(client.received(), frame58);
    std::vector<std::size_t> sizes;
    for (const auto& chunk : client.chunks()) {
        sizes.push_back(chunk.bytes.size());
    }
    // 20, 20, 18 a write; a reader held up for 100 ms on a loaded machine may
    // see the later two together, never the first with anything else.
    ASSERT_GE(sizes.size(), 2U);
    EXPECT_EQ(sizes.front(), 20U);
    if (sizes.size() == 3) {
        EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 18}));
    }
    // Timers may fire a little early; three delays cannot fit in 250 ms.
    EXPECT_GE(client.chunks().front().at - start, 80ms);
    EXPECT_GE(client.chunks().back().at - start, 250ms);

    client.clear();
    faults = {};
    // mergeFrames 3 holds frames until three are queued and sends them as one write. Frames 1 to 3
    // leave as 54 bytes, and frame 4 stays held until flushMerged.
    faults.mergeFrames = 3;
    sim->setFaults(faults);
    for (std::uint8_t id = 1; id <= 4; ++id) {
        ASSERT_TRUE(sim->sendTcp(tcpAlive(id)));
    }
    ASSERT_TRUE(client.waitForBytes(3 * 18));
    ASSERT_EQ(client.chunks().size(), 1U);
    EXPECT_EQ(client.chunks()[0].bytes, tcpAlive(1) + tcpAlive(2) + tcpAlive(3));
    EXPECT_EQ(sim->heldFrameCount(), 1U) << "the fourth waits for two more";
    EXPECT_EQ(client.received().size(), 3U * 18);
    sim->flushMerged();
    ASSERT_TRUE(client.waitForBytes(4 * 18));
    EXPECT_EQ(client.chunks().back().bytes, tcpAlive(4));
}

TEST(SimControllerLab, DropsAndClosesTheLink) {
    LabHost host(1);
    HostedSimController sim(host, stageIdentity());
    {
        ProgramTcp client;
        ASSERT_TRUE(sim->waitForClient(5s));
        test::TcpFaults faults;
        // Offered frames are counted from 1, and every third is dropped as well as any zoneStatus.
        // Of the seven, zone goes by opcode and the 3rd and 6th by count, leaving 1, 4, 5 and 7.
        faults.dropOpCodes = {OpCode::zoneStatus};
        faults.dropEvery = 3;
        sim->setFaults(faults);
        const Bytes zone = ascii("Talvo11A") + hex("25 00") + zeros(8) + hex("01 00");
        const std::vector<Bytes> offered = {tcpAlive(1), zone,        tcpAlive(3), tcpAlive(4),
                                            tcpAlive(5), tcpAlive(6), tcpAlive(7)};
        for (const Bytes& frame : offered) {
            ASSERT_TRUE(sim->sendTcp(frame));
        }
        const Bytes kept = tcpAlive(1) + tcpAlive(4) + tcpAlive(5) + tcpAlive(7);
        ASSERT_TRUE(client.waitForBytes(kept.size()));
        EXPECT_EQ(client.received(), kept);

        // Closed after the second frame, which is recorded but not answered.
        faults = {};
        // waitForFrames(2) below is met by the two polls alone, as nothing was sent to the
        // simulator earlier on this link.
        faults.closeAfterFrames = 2;
        sim->setFaults(faults);
        client.clear();
        client.write(pollFor("KORV_ALL"));
        ASSERT_TRUE(client.waitForBytes(stagePollReply.size()));
        client.write(pollFor("KORV_ALL"));
        ASSERT_TRUE(client.waitForClose());
        EXPECT_EQ(client.received(), stagePollReply);
        ASSERT_TRUE(sim->waitForFrames(2, 1s));
        EXPECT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
    }

    // The first client is destroyed when the block ends; the faults are cleared so the second
    // connection is unaffected.
    sim->setFaults({});
    ProgramTcp second;
    ASSERT_TRUE(sim->waitForClient(5s));
    // Connections are counted over the simulator's life, so the reconnect makes two.
    EXPECT_EQ(sim->connections(), 2U);
    ASSERT_TRUE(sim->sendTcp(tcpAlive(9)));
    sim->closeLink();
    ASSERT_TRUE(second.waitForClose());
    EXPECT_EQ(second.received(), tcpAlive(9)) << "what was queued goes out before the close";
    EXPECT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
    // Once the link is closed and the client is gone, sendTcp reports failure instead of queueing.
    EXPECT_FALSE(sim->sendTcp(tcpAlive(10)));
}

TEST(SimControllerLab, ToolRunsInTheHostNamespaceAndLogsFrames) {
    LabHost host(1);
    // Started with ip netns exec so the tool listens inside the lab host's namespace; its stderr
    // is forwarded and its stdout is collected for the checks below.
    QProcess tool;
    QByteArray output;
    QObject::connect(&tool, &QProcess::readyReadStandardOutput,
                     [&] { output += tool.readAllStandardOutput(); });
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(
        QStringLiteral("ip"),
        {QStringLiteral("netns"), QStringLiteral("exec"),
         QString::fromStdString(host.namespaceName()),
         QString::fromStdString(test::simControllerExecutable()), QStringLiteral("--identifier"),
         QStringLiteral("Talvo11B"), QStringLiteral("--name"), QStringLiteral("Tool"),
         QStringLiteral("--serial"), QStringLiteral("77"), QStringLiteral("--firmware"),
         QStringLiteral("300"), QStringLiteral("--tcp-port"), QStringLiteral("2500"),
         QStringLiteral("--state"), QStringLiteral("standAlone")});
    // The ready line confirms the identity and ports given on the command line; 20 seconds allows
    // for process start-up.
    ASSERT_TRUE(
        waitUntil([&] { return output.contains("ready Talvo11B udp 2430 tcp 2500\n"); }, 20000))
        << output.toStdString();

    // The exact poll reply for the identity given on the command line.
    const Bytes reply = ascii("Talvo11B") + hex("C9 00") + ascii("Tool") + zeros(6) + zeros(10) +
                        hex("2C 01") + zeros(4) + hex("4D 00 00 00") + zeros(10) + hex("00") +
                        zeros(5) + hex("C4 09");
    ProgramUdp poller(2430);
    poller.send(Ipv4Address::broadcast(), pollFor("KORV_ALL"));
    ASSERT_TRUE(poller.waitForDatagrams(1));
    EXPECT_EQ(poller.heard(), std::vector<Bytes>{reply});
    {
        ProgramTcp client(2500);
        client.write(pollFor("KORV_ALL"));
        ASSERT_TRUE(client.waitForBytes(reply.size()));
        EXPECT_EQ(client.received(), reply);
    }
    // The log line gives link, peer address and port, identifier, code, name, length and the bytes
    // in hex.
    const QByteArray logged =
        "rx udp 10.99.1.1:2430 KORV_ALL 0 poll [14] 4B 4F 52 56 5F 41 4C 4C 00 00 12 00 00 00\n";
    ASSERT_TRUE(waitUntil([&] { return output.contains(logged); })) << output.toStdString();
    // The TCP peer port is ephemeral, so only the prefix is matched.
    EXPECT_TRUE(waitUntil([&] { return output.contains("rx tcp 10.99.1.1:"); }));

    tool.terminate();
    ASSERT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    // Read again after exit so the final stopped line is not missed.
    output += tool.readAllStandardOutput();
    EXPECT_TRUE(output.endsWith("stopped\n")) << output.toStdString();
}

}  // namespace
}  // namespace qr
