#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/OpCode.hpp"
#include "support/NamespaceThread.hpp"
#include "support/SimFrames.hpp"

class QObject;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

namespace qr::test {

class LabHost;

// How the simulated controller mistreats the frames it sends over TCP. Every
// outgoing frame passes, in this order: the drops, the merge, the split, the
// delay. Settings apply from the next frame on.
struct TcpFaults {
    // Frames with these op codes are never sent (compared by their number).
    std::vector<OpCode> dropOpCodes{};
    // Every Nth frame offered on a link (N, 2N, ...), counted from the link's
    // start or from setting the faults, is never sent; 0 drops none.
    std::size_t dropEvery = 0;
    // N frames are gathered into one write; fewer wait for flushMerged(). 0 or 1: no merging.
    std::size_t mergeFrames = 0;
    // Each write is cut into chunks of this many bytes, each chunk a write of
    // its own; 0 leaves writes whole.
    std::size_t splitSize = 0;
    // Each write goes out this long after the previous one (or after it was
    // queued, when the queue was empty); with a split, the chunks arrive apart.
    std::chrono::milliseconds writeDelay{0};
    // A link is closed once it received this many frames, before the last of
    // them is answered; 0 never.
    std::size_t closeAfterFrames = 0;
};

// A lighting controller of our own making, for tests: it answers discovery
// polls on UDP port 2430 and over TCP, serves one TCP client at a time (a
// newcomer waits until the link before it has ended; like the smallest real
// device it has no keep-alive and never drops an idle client), records every
// frame it receives and sends whatever a test scripts.
//
// Its sockets live on the thread that constructs it, which must run an event
// loop (a NamespaceThread inside a lab host, or the main thread of the
// sim_controller tool) and must also destroy it. Every other member may be
// called from any thread; calls that touch sockets wait for the owning thread.
class SimController {
public:
    // Replies to a received frame; each element is sent back as one frame, on
    // the link the frame came by (to the sender's address and port for UDP).
    using FrameHandler = std::function<std::vector<Bytes>(const SimFrame&)>;
    using FrameObserver = std::function<void(const SimFrame&)>;

    struct Options {
        SimIdentity identity;
        bool listenTcp = true;
    };

    explicit SimController(Options options);
    explicit SimController(SimIdentity identity) : SimController(Options{std::move(identity)}) {}
    ~SimController();
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    // What the poll replies say from now on; the listening port stays the one
    // the controller started with.
    SimIdentity identity() const;
    void setIdentity(SimIdentity identity);
    std::uint16_t listeningPort() const { return listeningPort_; }

    TcpFaults faults() const;
    void setFaults(TcpFaults faults);

    // Installs the reply to every received frame with that op code number
    // (both meanings of 101 share one), replacing the built-in poll reply when
    // the op code is poll; an empty handler removes it. Handlers run on the
    // owning thread.
    void onFrame(OpCode opCode, FrameHandler handler);
    // Called on the owning thread for every frame, after it was recorded.
    void setFrameObserver(FrameObserver observer);

    // Received frames, oldest first.
    std::vector<SimFrame> frames() const;
    void clearFrames();
    // Waits until at least `count` frames were recorded; keeps the calling
    // thread's event loop turning meanwhile.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout);
    // The first recorded frame with that op code, waiting for it as above.
    std::optional<SimFrame> waitForFrame(OpCode opCode, std::chrono::milliseconds timeout);

    bool clientConnected() const;
    bool waitForClient(std::chrono::milliseconds timeout);
    // TCP links accepted so far.
    std::size_t connections() const;

    // One frame (or any bytes) to the TCP client, through the faults; false
    // when no client is connected.
    bool sendTcp(const Bytes& frame);
    // Writes the frames gathered by the merge fault at once.
    void flushMerged();
    // How many frames the merge fault holds back.
    std::size_t heldFrameCount();
    // Closes the TCP link once the writes queued before have gone out.
    void closeLink();
    // Has the system probe the TCP link once it is idle for a second, then
    // every second for two minutes: a program that has dropped the link
    // answers the first probe that reaches it with a reset, and the link ends
    // here. False when no client is connected.
    bool probeIdleLink();
    // Everything sent to the TCP client has been acknowledged: with nothing
    // left to retransmit, this controller never finds out by itself that the
    // client has gone. False when no client is connected.
    bool allSentIsAcknowledged();
    // One datagram from port 2430.
    void sendUdp(Ipv4Address address, std::uint16_t port, const Bytes& bytes);

private:
    struct Write {
        Bytes bytes;
        bool close = false;
    };

    // Runs `done` under the lock until it holds or the time is up.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    void runOnOwner(const std::function<void()>& body);

    // Owning thread only.
    void onDatagrams();
    void onNewConnection();
    void onTcpReadable();
    SimFrame tcpFrame(std::chrono::steady_clock::time_point at, Bytes bytes) const;
    void endLink();
    void record(const SimFrame& frame);
    void receive(SimFrame frame);
    static void guarded(const std::string& what, const std::function<void()>& body);
    std::vector<Bytes> pollReply(const SimFrame& frame) const;
    void queueFrame(Bytes frame);
    void flushMergedHere();
    void queueSplit(Bytes bytes);
    void closeHere();
    void queueWrite(Write write);
    void pumpWrites();
    void writeNow(const Write& write);

    const std::uint16_t listeningPort_;

    // Owning thread only.
    QObject* context_ = nullptr;
    QUdpSocket* udp_ = nullptr;
    QTcpServer* server_ = nullptr;
    QTcpSocket* client_ = nullptr;
    Ipv4Address linkPeer_;
    std::uint16_t linkPeerPort_ = 0;
    QTimer* writeTimer_ = nullptr;
    SimFrameReader reader_;
    std::deque<Write> writes_;
    Bytes merged_;
    std::size_t mergedCount_ = 0;
    std::size_t receivedOnLink_ = 0;
    bool closing_ = false;

    // Shared with other threads.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    SimIdentity identity_;
    TcpFaults faults_;
    std::map<std::uint16_t, FrameHandler> handlers_;
    FrameObserver observer_;
    std::vector<SimFrame> frames_;
    // Frames offered for sending since the link opened or the faults were set.
    std::size_t offered_ = 0;
    bool clientConnected_ = false;
    std::size_t connections_ = 0;
};

// A simulated controller on its own thread inside a lab host's namespace.
class HostedSimController {
public:
    HostedSimController(const LabHost& host, SimController::Options options);
    HostedSimController(const LabHost& host, SimIdentity identity)
        : HostedSimController(host, SimController::Options{std::move(identity)}) {}
    ~HostedSimController();
    HostedSimController(const HostedSimController&) = delete;
    HostedSimController& operator=(const HostedSimController&) = delete;

    SimController& operator*() { return *sim_; }
    SimController* operator->() { return sim_.get(); }
    NamespaceThread& thread() { return thread_; }

private:
    NamespaceThread thread_;
    std::unique_ptr<SimController> sim_;
};

// Where the build put the sim_controller tool.
std::string simControllerExecutable();

}  // namespace qr::test
