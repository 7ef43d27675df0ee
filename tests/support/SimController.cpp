/*
 * Simulates a controller on the thread that builds it. Datagrams on the poll port and bytes from
 * the single TCP client become SimFrames. receive() records each frame, applies the close-after
 * fault and runs the handler for its op code. Replies to a datagram go straight back over UDP.
 * Replies on the TCP link pass through queueFrame, queueSplit, queueWrite and pumpWrites to
 * writeNow, where the drop, merge, split and delay faults are applied. State that tests read or
 * set from other threads sits under mutex_, and changed_ wakes the waiters; public calls that
 * touch sockets run on the owning thread through runOnOwner.
 */
#include "support/SimController.hpp"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "device/engine/TCPTransceiver.hpp"
#include "support/Lab.hpp"

namespace qr::test {
namespace {

constexpr std::uint16_t pollPort = 2430;

Bytes toBytes(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

SimController::SimController(Options options)
    : listeningPort_(options.identity.tcpPort), identity_(std::move(options.identity)) {
    // Checks the identity's numbers once, before any poll asks for them.
    (void)pollReplyFrame(identity_);
    // The built-in poll reply is in place before any socket opens, so the first poll is answered;
    // onFrame can replace or remove it.
    handlers_[OpCode(OpCode::poll).code()] = [this](const SimFrame& frame) {
        return pollReply(frame);
    };

    // All Qt objects are children of context_. Deleting it releases them, which matters when a
    // bind or listen fails, because the destructor does not run after a constructor throws.
    context_ = new QObject;
    udp_ = new QUdpSocket(context_);
    // ShareAddress lets other sockets bind port 2430 as well.
    if (!udp_->bind(QHostAddress::AnyIPv4, pollPort,
                    QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        const std::string why = udp_->errorString().toStdString();
        delete context_;
        throw std::runtime_error("simulated controller: cannot bind UDP port 2430: " + why);
    }
    QObject::connect(udp_, &QUdpSocket::readyRead, context_, [this] { onDatagrams(); });

    if (options.listenTcp) {
        server_ = new QTcpServer(context_);
        if (!server_->listen(QHostAddress::AnyIPv4, listeningPort_)) {
            const std::string why = server_->errorString().toStdString();
            delete context_;
            throw std::runtime_error("simulated controller: cannot listen on TCP port " +
                                     std::to_string(listeningPort_) + ": " + why);
        }
        QObject::connect(server_, &QTcpServer::newConnection, context_,
                         [this] { onNewConnection(); });
    }

    writeTimer_ = new QTimer(context_);
    writeTimer_->setSingleShot(true);
    // Each timeout writes one queued write and then restarts the timer for the next. With a 20 ms
    // delay, three queued writes go out 20 ms apart.
    QObject::connect(writeTimer_, &QTimer::timeout, context_, [this] {
        if (writes_.empty()) {
            return;
        }
        const Write write = std::move(writes_.front());
        writes_.pop_front();
        writeNow(write);
        pumpWrites();
    });
}

// Deleting context_ destroys the sockets, the server and the timer, so this must run on the owning
// thread.
SimController::~SimController() {
    delete context_;
}

SimIdentity SimController::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

// The identity is checked before the lock is taken, so one that fails to make a poll reply throws
// and leaves the old identity in place.
void SimController::setIdentity(SimIdentity identity) {
    (void)pollReplyFrame(identity);
    std::lock_guard lock(mutex_);
    identity_ = std::move(identity);
}

TcpFaults SimController::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimController::setFaults(TcpFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
    // dropEvery counts again from here. With dropEvery 3, the third and sixth frames offered after
    // this call are dropped.
    offered_ = 0;
}

void SimController::onFrame(OpCode opCode, FrameHandler handler) {
    std::lock_guard lock(mutex_);
    if (handler) {
        handlers_[opCode.code()] = std::move(handler);
    } else {
        handlers_.erase(opCode.code());
    }
}

void SimController::setFrameObserver(FrameObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<SimFrame> SimController::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

void SimController::clearFrames() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

// done() runs under mutex_ on every round, so it may read shared fields such as frames_ directly.
// With an event loop the wait goes in 5 ms slices, each followed by up to 5 ms of event
// processing. Without one, a 100 ms timeout becomes a single wait of about 101 ms and then a final
// check. Early or spurious wakeups only lead to another check.
bool SimController::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The caller may own sockets of its own (the program under test, or this
    // controller itself), so its event loop keeps turning while it waits.
    const bool spin = QCoreApplication::instance() != nullptr &&
                      QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (done()) {
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            const auto slice =
                spin ? std::chrono::milliseconds(5)
                     : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                           std::chrono::milliseconds(1);
            // record, the start of a link and the end of a link notify changed_.
            changed_.wait_for(lock, slice);
        }
        if (spin) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}

bool SimController::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) {
    return waitFor([&] { return frames_.size() >= count; }, timeout);
}

// Every round rescans all frames, so the oldest match is returned even when newer ones arrived
// meanwhile.
std::optional<SimFrame> SimController::waitForFrame(OpCode opCode,
                                                    std::chrono::milliseconds timeout) {
    std::optional<SimFrame> found;
    waitFor(
        [&] {
            const auto it = std::find_if(frames_.begin(), frames_.end(),
                                         [&](const SimFrame& f) { return f.hasCode(opCode); });
            if (it != frames_.end()) {
                found = *it;
            }
            return found.has_value();
        },
        timeout);
    return found;
}

bool SimController::clientConnected() const {
    std::lock_guard lock(mutex_);
    return clientConnected_;
}

bool SimController::waitForClient(std::chrono::milliseconds timeout) {
    return waitFor([&] { return clientConnected_; }, timeout);
}

std::size_t SimController::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool SimController::sendTcp(const Bytes& frame) {
    bool sent = false;
    // client_ is checked on the owning thread, where it changes. A link that ends right after this
    // call leaves the frame in a queue that endLink clears.
    runOnOwner([&] {
        if (client_ != nullptr) {
            queueFrame(frame);
            sent = true;
        }
    });
    return sent;
}

void SimController::flushMerged() {
    runOnOwner([&] { flushMergedHere(); });
}

std::size_t SimController::heldFrameCount() {
    std::size_t count = 0;
    // mergedCount_ belongs to the owning thread, so it is read there.
    runOnOwner([&] { count = mergedCount_; });
    return count;
}

void SimController::closeLink() {
    runOnOwner([&] { closeHere(); });
}

bool SimController::probeIdleLink() {
    bool set = false;
    runOnOwner([&] {
        if (client_ == nullptr) {
            return;
        }
        set = setTcpKeepAlive(static_cast<int>(client_->socketDescriptor()), 1, 1, 120);
    });
    return set;
}

bool SimController::allSentIsAcknowledged() {
    bool done = false;
    runOnOwner([&] {
        // Bytes can wait in three places: Qt's socket buffer, writes_ (delayed writes) and the
        // kernel's send queue. Only when the first two are empty is the kernel asked.
        if (client_ == nullptr || client_->bytesToWrite() > 0 || !writes_.empty()) {
            return;
        }
        int queued = -1;
        // On Linux, SIOCOUTQ gives the bytes in the send queue that the peer has not yet
        // acknowledged. A failed call counts as not done.
        done = ::ioctl(static_cast<int>(client_->socketDescriptor()), SIOCOUTQ, &queued) == 0 &&
               queued == 0;
    });
    return done;
}

void SimController::sendUdp(Ipv4Address address, std::uint16_t port, const Bytes& bytes) {
    runOnOwner(
        [&] { udp_->writeDatagram(toQByteArray(bytes), QHostAddress(address.value()), port); });
}

// On the owning thread the body runs at once. Elsewhere it is passed to runBlockingOn with
// context_, whose thread owns the sockets.
void SimController::runOnOwner(const std::function<void()>& body) {
    if (QThread::currentThread() == context_->thread()) {
        body();
        return;
    }
    runBlockingOn(context_, body);
}

void SimController::onDatagrams() {
    // Each datagram becomes one frame; nothing is buffered between datagrams.
    while (udp_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_->receiveDatagram();
        SimFrame frame;
        frame.receivedAt = std::chrono::steady_clock::now();
        frame.link = SimLink::udp;
        frame.peerAddress = Ipv4Address(datagram.senderAddress().toIPv4Address());
        frame.peerPort = static_cast<std::uint16_t>(datagram.senderPort());
        frame.bytes = toBytes(datagram.data());
        receive(std::move(frame));
    }
}

void SimController::onNewConnection() {
    // One client at a time, like the smallest controllers: a newcomer's
    // connection is complete but waits, unread and unanswered, until the link
    // before it has ended, however long that takes.
    while (client_ == nullptr) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (socket == nullptr) {
            return;
        }
        client_ = socket;
        linkPeer_ = Ipv4Address(socket->peerAddress().toIPv4Address());
        linkPeerPort_ = socket->peerPort();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, context_, [this] { onTcpReadable(); });
        // Remaining bytes are read before endLink, so frames that came just before the close are
        // still recorded. A socket that is no longer the current client is only scheduled for
        // deletion. deleteLater is used because the socket is emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, context_, [this, socket] {
            if (client_ == socket) {
                onTcpReadable();
                endLink();
            }
            socket->deleteLater();
        });
        {
            std::lock_guard lock(mutex_);
            clientConnected_ = true;
            ++connections_;
        }
        // The notify happens after the lock is released, so woken waiters can take it at once.
        changed_.notify_all();
        // Bytes may have come with the handshake, or while it waited.
        if (socket->bytesAvailable() > 0) {
            onTcpReadable();
        }
    }
}

void SimController::onTcpReadable() {
    if (client_ == nullptr || client_->bytesAvailable() <= 0) {
        return;
    }
    const QByteArray data = client_->readAll();
    const auto now = std::chrono::steady_clock::now();
    // reader_ keeps partial frames across reads, and only complete frames come out. All frames
    // from one read share one timestamp.
    reader_.append(toBytes(data));
    for (Bytes& bytes : reader_.takeFrames()) {
        receive(tcpFrame(now, std::move(bytes)));
    }
}

SimFrame SimController::tcpFrame(std::chrono::steady_clock::time_point at, Bytes bytes) const {
    SimFrame frame;
    frame.receivedAt = at;
    frame.link = SimLink::tcp;
    frame.peerAddress = linkPeer_;
    frame.peerPort = linkPeerPort_;
    frame.bytes = std::move(bytes);
    return frame;
}

void SimController::endLink() {
    // An incomplete frame or junk at the end is recorded too, never answered.
    if (reader_.pendingBytes() > 0) {
        record(tcpFrame(std::chrono::steady_clock::now(), reader_.takeRest()));
    }
    // Per-link state is reset here, so the next client starts with an empty queue, nothing merged,
    // a fresh count for closeAfterFrames and a fresh count for dropEvery.
    client_ = nullptr;
    writes_.clear();
    merged_.clear();
    mergedCount_ = 0;
    receivedOnLink_ = 0;
    closing_ = false;
    writeTimer_->stop();
    {
        std::lock_guard lock(mutex_);
        offered_ = 0;
        clientConnected_ = false;
    }
    changed_.notify_all();
    if (server_ != nullptr && server_->hasPendingConnections()) {
        // A waiting newcomer is accepted on a later turn of the event loop, not from inside this
        // call.
        QTimer::singleShot(0, context_, [this] { onNewConnection(); });
    }
}

void SimController::record(const SimFrame& frame) {
    // The observer is copied under the lock and called outside it, so it may call members such as
    // frames() that take the non-recursive mutex_.
    FrameObserver observer;
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) {
        guarded("the frame observer", [&] { observer(frame); });
    }
}

void SimController::receive(SimFrame frame) {
    record(frame);
    FrameHandler handler;
    std::size_t closeAfter = 0;
    {
        // closeAfter and the handler are copied together under the lock, so the handler runs
        // unlocked and onFrame may replace it meanwhile. A frame without an op code gets no
        // handler.
        std::lock_guard lock(mutex_);
        closeAfter = faults_.closeAfterFrames;
        if (const auto code = frame.code()) {
            if (const auto it = handlers_.find(*code); it != handlers_.end()) {
                handler = it->second;
            }
        }
    }
    if (frame.link == SimLink::tcp) {
        // Frames after a close was queued are still counted and recorded, but never answered.
        ++receivedOnLink_;
        if (closing_) {
            return;
        }
        // With closeAfterFrames 2, the second frame on a link is recorded and then closes the link
        // without a reply.
        if (closeAfter > 0 && receivedOnLink_ >= closeAfter) {
            closeHere();
            return;
        }
    }
    if (!handler) {
        return;
    }
    std::vector<Bytes> replies;
    // There is a handler only when the frame has an op code, so code() has a value here.
    guarded("the handler of op code " + std::to_string(*frame.code()),
            [&] { replies = handler(frame); });
    for (Bytes& reply : replies) {
        if (frame.link == SimLink::tcp) {
            queueFrame(std::move(reply));
        } else {
            udp_->writeDatagram(toQByteArray(reply), QHostAddress(frame.peerAddress.value()),
                                frame.peerPort);
        }
    }
}

void SimController::guarded(const std::string& what, const std::function<void()>& body) {
    // An exception must not unwind through Qt's event loop; the test that
    // scripted the callback sees the missing reply and this line explains it.
    try {
        body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simulated controller: %s failed: %s\n", what.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "simulated controller: %s failed\n", what.c_str());
    }
}

// A poll for every device or for this identifier gets one reply; a poll for any other device gets
// none. The identity is read under the lock.
std::vector<Bytes> SimController::pollReply(const SimFrame& frame) const {
    const SimIdentity self = identity();
    const auto asked = frame.identifier();
    if (asked != DeviceIdentifier::korvAll && asked != self.identifier) {
        return {};
    }
    return {pollReplyFrame(self)};
}

void SimController::queueFrame(Bytes frame) {
    TcpFaults faults;
    std::size_t offered = 0;
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
        // Dropped frames are counted too. With dropEvery 2, offered counts 2, 4 and 6 are dropped.
        offered = ++offered_;
    }
    if (faults.dropEvery > 0 && offered % faults.dropEvery == 0) {
        return;
    }
    if (frame.size() >= DeviceIdentifier::textLength + 2) {
        // The op code is read from bytes 8 and 9, low byte first; bytes 0x65 and 0x00 give 101.
        // Frames shorter than the bound skip the op-code drop.
        const auto code = static_cast<std::uint16_t>(frame[8] | (frame[9] << 8));
        for (const OpCode& op : faults.dropOpCodes) {
            if (op.code() == code) {
                return;
            }
        }
    }
    // With mergeFrames 3, the first two frames are held and the third sends all three in one
    // write.
    if (faults.mergeFrames > 1) {
        merged_.insert(merged_.end(), frame.begin(), frame.end());
        if (++mergedCount_ >= faults.mergeFrames) {
            flushMergedHere();
        }
        return;
    }
    queueSplit(std::move(frame));
}

void SimController::flushMergedHere() {
    if (mergedCount_ == 0) {
        return;
    }
    mergedCount_ = 0;
    // The exchange leaves merged_ empty for the next batch.
    queueSplit(std::exchange(merged_, {}));
}

void SimController::queueSplit(Bytes bytes) {
    // A 10-byte write with splitSize 4 goes out as three writes of 4, 4 and 2 bytes; each chunk
    // goes through the delay on its own.
    const std::size_t chunk = faults().splitSize;
    if (chunk == 0 || bytes.size() <= chunk) {
        queueWrite({std::move(bytes), false});
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t end = std::min(bytes.size(), at + chunk);
        queueWrite({Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end)),
                    false});
    }
}

void SimController::closeHere() {
    if (client_ == nullptr) {
        return;
    }
    // Held frames are flushed first, so they go out before the close. The close is queued behind
    // all pending writes, so the delay applies to it too.
    flushMergedHere();
    closing_ = true;
    queueWrite({{}, true});
}

void SimController::queueWrite(Write write) {
    writes_.push_back(std::move(write));
    pumpWrites();
}

void SimController::pumpWrites() {
    // While the timer runs, its timeout carries the queue forward, so this call must not write
    // ahead of it.
    if (writeTimer_->isActive()) {
        return;
    }
    const auto delay = faults().writeDelay;
    if (delay.count() > 0) {
        if (!writes_.empty()) {
            writeTimer_->start(delay);
        }
        return;
    }
    // Without a delay, the whole queue is written at once, in order.
    while (!writes_.empty()) {
        const Write write = std::move(writes_.front());
        writes_.pop_front();
        writeNow(write);
    }
}

void SimController::writeNow(const Write& write) {
    if (client_ == nullptr) {
        return;
    }
    // A close discards whatever is still queued behind it. disconnectFromHost lets Qt's buffered
    // bytes go out before the socket closes.
    if (write.close) {
        writes_.clear();
        client_->disconnectFromHost();
        return;
    }
    client_->write(toQByteArray(write.bytes));
    client_->flush();
}

HostedSimController::HostedSimController(const LabHost& host, SimController::Options options)
    : thread_(host.openNamespace()) {
    thread_.run([&] { sim_ = std::make_unique<SimController>(std::move(options)); });
}

HostedSimController::~HostedSimController() {
    // The controller is destroyed on its own thread, before thread_ itself is destroyed.
    thread_.run([&] { sim_.reset(); });
}

std::string simControllerExecutable() {
    return QR_SIM_CONTROLLER_PATH;
}

}  // namespace qr::test
