#include "device/engine/RemoteAgentProcessor.hpp"

#include <algorithm>
#include <utility>

#include "device/engine/Connectors.hpp"
#include "device/engine/SocketException.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/MessageDecoder.hpp"
#include "device/remote/EventDecoder.hpp"

namespace qr {
namespace {

constexpr const char* tag = "RemoteAgentProcessor";
constexpr std::int64_t udpReopenMillis = 4000;
constexpr std::size_t tcpReceiveGrowth = 2048;
constexpr std::size_t maxPendingTcpBytes = 1024 * 1024;
constexpr std::int64_t idleSleepMillis = 50;
constexpr std::int64_t activeSleepMillis = 5;

bool isUdpDevice(const Device* device) {
    return dynamic_cast<const UdpDevice*>(device);
}
bool isTcpDevice(const Device* device) {
    return dynamic_cast<const TcpDevice*>(device);
}
bool isCloudDevice(const Device* device) {
    return dynamic_cast<const CloudDevice*>(device);
}

// A flood drops the oldest entries; the first drop of a connection is logged.
template <typename T>
void pushBounded(std::deque<T>& queue, T item, bool& reported, const char* complaint) {
    if (queue.size() >= RemoteAgentProcessor::maxQueuedMessages) {
        queue.pop_front();
        if (!reported) {
            reported = true;
            logError(tag, complaint);
        }
    }
    queue.push_back(std::move(item));
}

// Poll replies feed discovery and file blocks their download; every other
// message the engine reads is the main side's business too.
bool reachesMainSide(const RXMessage& message) {
    return !message.isPollReply() && !rxMessageAs<FileDataRXMessage>(message);
}

}  // namespace

RemoteAgentProcessor::RemoteAgentProcessor(WorkerPort mainPort, Scheduler& scheduler)
    : mainPort_(std::move(mainPort)),
      scheduler_(scheduler),
      udpReopenTimer_(ElapsedTimer::createdElapsed(scheduler.clock())),
      udp_([this](const std::vector<Ipv4Address>& addresses) {
          postToMain(std::make_shared<NetworkInterfacesWorkerMessage>(addresses));
      }),
      tcp_(scheduler),
      tcpReceiveBuffer_(tcpReceiveGrowth),
      webSocket_(scheduler),
      txQueue_(scheduler.clock(), [this](const TXMessagePtr& message) { sendTX(message); }),
      discoveredDevices_(*this) {
    receivePort_ = std::make_unique<ReceivePort>(
        [this](const WorkerMessagePtr& message) { onWorkerMessage(message); });
    udp_.setActivityListener([this] { wake(); });
    tcp_.setActivityListener([this] { wake(); });
    webSocket_.setActivityListener([this] { wake(); });
}

RemoteAgentProcessor::~RemoteAgentProcessor() {
    loopAlarm_.reset();
    shutdownDeadline_.reset();
    if (!stopped_) {
        closeSockets();
    }
}

void RemoteAgentProcessor::run() {
    postToMain(std::make_shared<PortWorkerMessage>(receivePort_->sendPort()));
    loopAlarm_ = std::make_unique<Alarm>(scheduler_, [this] { runPass(); });
    loopAlarm_->setAt(scheduler_.nowMillis());
}

void RemoteAgentProcessor::runPass() {
    if (state_ == ProcessorState::shutdown) {
        return;
    }
    const std::int64_t nextAt = pass();
    if (state_ != ProcessorState::shutdown && loopAlarm_) {
        loopAlarm_->setAt(nextAt);
    }
}

void RemoteAgentProcessor::wake() {
    if (state_ == ProcessorState::shutdown) {
        checkShutdown();
        return;
    }
    // A pass runs without yielding, so what it sets off is seen by its own
    // later steps or by the pass its alarm already holds.
    if (!inPass_ && loopAlarm_) {
        loopAlarm_->setNoLaterThan(scheduler_.nowMillis());
    }
}

void RemoteAgentProcessor::shutdown(std::function<void()> done) {
    if (stopped_ || state_ == ProcessorState::shutdown) {
        stop();
        if (done) {
            done();
        }
        return;
    }
    if (loopAlarm_) {
        loopAlarm_->cancel();
    }
    shutdownDone_ = std::move(done);
    try {
        disconnect(true, true);
    } catch (const std::exception& error) {
        reportError("Error closing sockets", false, false, &error);
    }
    state_ = ProcessorState::shutdown;
    prober_.reset();
    poller_.reset();
    shutdownDeadline_ = std::make_unique<Alarm>(scheduler_, [this] { finishShutdown(); });
    shutdownDeadline_->setAfter(TCPTransceiver::closeFlushMillis);
    checkShutdown();
}

void RemoteAgentProcessor::checkShutdown() {
    if (shutdownDone_ && !tcp_.isFlushing() && !webSocket_.isFlushing()) {
        finishShutdown();
    }
}

void RemoteAgentProcessor::finishShutdown() {
    if (!shutdownDone_) {
        return;
    }
    stop();
    std::function<void()> done = std::move(shutdownDone_);
    shutdownDone_ = nullptr;
    done();
}

void RemoteAgentProcessor::stop() {
    if (stopped_) {
        return;
    }
    state_ = ProcessorState::shutdown;
    if (loopAlarm_) {
        loopAlarm_->cancel();
    }
    closeSockets();
    stopped_ = true;
}

void RemoteAgentProcessor::onWorkerMessage(const WorkerMessagePtr& message) {
    try {
        handle(message);
    } catch (const std::exception& error) {
        reportError("Error processing isolate message (" + message->text() + ") from agent", true,
                    true, &error);
    }
    wake();
}

// Each request checks the state it finds; one the state does not allow is
// dropped without a word.
class RemoteAgentProcessor::RequestHandler final : public ToWorkerMessageVisitor {
public:
    explicit RequestHandler(RemoteAgentProcessor& processor) : processor_(processor) {}

    void visit(const DisconnectWorkerMessage& message) override {
        if (processor_.state_.canDisconnect()) {
            processor_.state_ = ProcessorState::disconnected;
            processor_.resetLinkOnCleanUp_ = processor_.resetLinkOnCleanUp_ || message.linkLost;
        }
    }

    void visit(const LoadShowMapWorkerMessage& message) override {
        if (processor_.state_ == ProcessorState::connected &&
            !processor_.downloads_.count(message.path) &&
            !processor_.requestedFiles_.count(message.path)) {
            processor_.requestFile(message.path);
        }
    }

    void visit(const ConnectRemoteWorkerMessage& message) override {
        if (processor_.state_.canConnect()) {
            processor_.cloudConnector_ = std::make_unique<CloudConnector>(
                processor_, message.device->clone(), message.url, message.path, message.token);
            processor_.state_ = ProcessorState::connecting;
        }
    }

    void visit(const ConnectLocalWorkerMessage& message) override {
        if (processor_.state_.canConnect()) {
            processor_.connector_ =
                std::make_unique<Connector>(processor_, message.device->clone(), message.password);
            processor_.state_ = ProcessorState::connecting;
        }
    }

    void visit(const ProbeWorkerMessage& message) override {
        if (processor_.state_.canProbe()) {
            processor_.prober_ =
                std::make_unique<Prober>(processor_, message.address, message.ports);
            processor_.state_ = ProcessorState::probing;
        }
    }

    void visit(const RemoteRequestWorkerMessage& message) override {
        if (processor_.state_ == ProcessorState::connected && message.request) {
            processor_.sendRemoteRequest(*message.request);
        }
    }

    void visit(const TXWorkerMessage& message) override {
        if (processor_.state_ == ProcessorState::connected) {
            processor_.queueTX(message.message, message.key, message.priority);
        }
    }

    void visit(const StartPollingWorkerMessage& /*message*/) override {
        if (processor_.state_.canStartPolling() && !processor_.poller_) {
            processor_.poller_ = std::make_unique<Poller>(processor_);
            processor_.discoveredDevices_.reset(
                processor_.tcp_.isConnected() ? processor_.device_.get() : nullptr);
            processor_.sendEvent(Event::pollingStarted);
        }
    }

    void visit(const SelectDeviceSetWorkerMessage& message) override {
        processor_.selectedDeviceSet_ = message.deviceSet;
        processor_.devicesSelected_ = message.selected;
    }

private:
    RemoteAgentProcessor& processor_;
};

void RemoteAgentProcessor::handle(const WorkerMessagePtr& message) {
    // Only requests are the worker's business; anything else on its port is
    // passed over.
    if (const auto* request = dynamic_cast<const ToWorkerMessage*>(message.get())) {
        RequestHandler handler(*this);
        request->accept(handler);
    }
}

void RemoteAgentProcessor::sendEvent(Event event, std::optional<std::string> message,
                                     std::optional<std::string> error, const Device* device) {
    postToMain(
        std::make_shared<EventWorkerMessage>(event, device, std::move(message), std::move(error)));
}

void RemoteAgentProcessor::reportError(const std::string& message, bool disconnectNow,
                                       bool withEvent, const std::exception* error, Event event) {
    if (error) {
        logError(tag, message, *error);
    } else {
        logError(tag, message);
    }
    if (withEvent) {
        sendEvent(event, message,
                  error ? std::optional<std::string>(errorText(*error)) : std::nullopt);
    }
    if (disconnectNow) {
        // The link failed or the engine gave up on it: a quit would only join
        // the unsent bytes that the reset discards.
        disconnect(false, true, ProcessorState::disconnected, LinkEnd::reset);
    }
}

void RemoteAgentProcessor::disconnect(bool sendQuit, bool dropConnectors,
                                      std::optional<ProcessorState> newState, LinkEnd linkEnd) {
    if (dropConnectors) {
        connector_.reset();
        cloudConnector_.reset();
    }
    if (device_ && sendQuit && device_->sendsQuit()) {
        try {
            if (tcp_.isConnected()) {
                sendTX(std::make_shared<QuitTXMessage>());
            } else if (webSocket_.isConnected()) {
                sendRemoteRequest(SimpleRequest(ControlEvent::controllerClose));
            }
        } catch (const std::exception& error) {
            reportError("Error sending QUIT message", false, false, &error);
        }
    }
    // Closed with or without a device: a failed login or cloud start leaves a
    // link without one, and it must not stay open and keep feeding the queues.
    if (linkEnd == LinkEnd::reset) {
        tcp_.reset();
    } else {
        tcp_.close();
    }
    webSocket_.close();
    if (device_) {
        std::unique_ptr<Device> gone = std::move(device_);
        udpFilter_ = UDPRRXFilter::allowAll;
        clearReceiveQueues();
        clearRemoteQueues();
        keepAlive_.reset();
        overflowReported_ = false;
        downloads_.clear();
        requestedFiles_.clear();
        sendEvent(Event::deviceDisconnected, std::nullopt, std::nullopt, gone.get());
    }
    if (newState) {
        state_ = *newState;
    }
}

void RemoteAgentProcessor::sendTX(const TXMessagePtr& message, const Device* device) {
    const Device* target = device ? device : device_.get();
    if (!target) {
        sendEvent(Event::error, "Unable to send message when not connected to controller");
        return;
    }
    const Bytes frame = message->encode(target->identifier());
    if (const auto* udpDevice = dynamic_cast<const UdpDevice*>(target)) {
        udp_.sendPacket(udpDevice->address(), udpPort, frame, udpDevice->receivingInterface());
    } else if (isTcpDevice(target)) {
        txQueue_.noteSent();
        tcp_.sendData(frame);
    }
    // Cloud devices take remote requests instead.
}

void RemoteAgentProcessor::queueTX(const TXMessagePtr& message, std::optional<std::string> key,
                                   TXPriority priority) {
    const int rate = device_ ? device_->sendRate() : 0;
    if (rate < 1) {
        sendTX(message);
        return;
    }
    // When the next pass would send this message first thing, it goes now;
    // within a pass, sending is the pass's own step.
    const bool mayGoNow = !inPass_ && tcp_.isConnected();
    if (priority == TXPriority::statusRequest) {
        txQueue_.postStatusRequest(message, rate, mayGoNow);
    } else {
        txQueue_.postCommand(message, std::move(key), rate, mayGoNow);
    }
}

void RemoteAgentProcessor::completeConnection(std::unique_ptr<Device> device) {
    sendEvent(Event::deviceConnected, std::nullopt, std::nullopt, device.get());
    device_ = std::move(device);
    udpFilter_ = UDPRRXFilter::pollResponsesAndConnected;
    keepAlive_ =
        std::make_unique<KeepAlive>(clock(), [this](TXMessagePtr message) { sendTX(message); });
    state_ = ProcessorState::connected;
    connector_.reset();
}

void RemoteAgentProcessor::completeCloudConnection(
    std::unique_ptr<Device> device, const std::vector<RemoteEventPtr>& queuedEvents) {
    device_ = std::move(device);
    sendEvent(Event::deviceConnected, std::nullopt, std::nullopt, device_.get());
    state_ = ProcessorState::connected;
    for (const RemoteEventPtr& event : queuedEvents) {
        postToMain(std::make_shared<RemoteEventWorkerMessage>(event));
    }
    cloudConnector_.reset();
}

void RemoteAgentProcessor::clearRemoteQueues() {
    remoteEventQueue_.clear();
}

void RemoteAgentProcessor::sendRemoteRequest(const RemoteRequest& request) {
    webSocket_.sendData(request.toMessage());
}

void RemoteAgentProcessor::clearReceiveQueues() {
    tcpReceiveBuffer_.reset();
    txQueue_.clear();
    rxQueue_.clear();
}

void RemoteAgentProcessor::removePoller() {
    poller_.reset();
}

void RemoteAgentProcessor::removeProber() {
    prober_.reset();
}

void RemoteAgentProcessor::requestFile(const std::string& path) {
    // Marked at once: the device would answer a second request too, and the
    // blocks of the two answers would interleave.
    requestedFiles_.insert(path);
    const bool blockSpace = device_ ? device_->fileBlockFlag().value_or(true) : true;
    queueTX(std::make_shared<ReadFileTXMessage>(path, true, blockSpace));
}

void RemoteAgentProcessor::onFileData(const FileDataRXMessage& block) {
    if (!requestedFiles_.count(block.path())) {
        logError(tag, "File block of " + block.path() + ", which was never requested, ignored");
        return;
    }
    auto it = downloads_.find(block.path());
    if (it == downloads_.end()) {
        it = downloads_.emplace(block.path(), FileDownload(*this, block.path())).first;
    }
    if (it->second.onFileData(block) != FileDownload::Outcome::needsMore) {
        downloads_.erase(it);
        requestedFiles_.erase(block.path());
    }
}

void RemoteAgentProcessor::closeSockets() {
    receivePort_->close();
    try {
        tcp_.close();
        udp_.close();
        webSocket_.close();
    } catch (const std::exception& error) {
        reportError("Error closing sockets", false, true, &error);
    }
}

std::int64_t RemoteAgentProcessor::pass() {
    ++passCount_;
    inPass_ = true;
    bool busy = false;
    try {
        runPassSteps(busy);
    } catch (const std::exception& error) {
        const bool socketFailure = dynamic_cast<const SocketException*>(&error) != nullptr;
        reportError("Error in main loop", true, !socketFailure, &error);
    }
    inPass_ = false;
    return nextPassDeadline(busy);
}

std::int64_t RemoteAgentProcessor::nextPassDeadline(bool busy) const {
    // The clock is read once: a delay worked out from one reading and added
    // to a later one puts a paced message that is due by the first reading
    // behind the time it was due, whenever the clock moved in between.
    const std::int64_t now = clock().nowMillis();
    return now + sleepAfterPass(busy, now);
}

std::int64_t RemoteAgentProcessor::sleepAfterPass(bool busy, std::int64_t now) const {
    switch (state_) {
        case ProcessorState::disconnected:
            return idleSleepMillis;
        case ProcessorState::probing:
        case ProcessorState::connecting:
            // The state machines look at one message and one event a pass;
            // what is left for them is work that is due now.
            if (!rxQueue_.empty() || !remoteEventQueue_.empty()) {
                return 0;
            }
            return activeSleepMillis;
        case ProcessorState::connected: {
            const int rate = device_ ? device_->sendRate() : 0;
            const auto dueAt = rate >= 1 ? txQueue_.nextDueAt(rate) : std::nullopt;
            if (dueAt && tcp_.isConnected()) {
                // Wake when the next paced message is due rather than spinning
                // until then; input and new messages wake the loop anyway.
                const std::int64_t due = *dueAt - now;
                return std::clamp<std::int64_t>(due, 0, idleSleepMillis);
            }
            return busy ? activeSleepMillis : idleSleepMillis;
        }
        default:
            return activeSleepMillis;
    }
}

void RemoteAgentProcessor::reopenUdp() {
    if (udp_.open()) {
        logInfo(tag, "UDP socket opened successfully");
    } else {
        logError(tag, "Unable to open UDP socket");
    }
}

void RemoteAgentProcessor::checkDrops() {
    if (state_ != ProcessorState::connected) {
        return;
    }
    if (isUdpDevice(device_.get()) && !udp_.isOpen()) {
        throw SocketException("UDP connection has dropped");
    }
    if (isTcpDevice(device_.get()) && !tcp_.isConnected()) {
        throw SocketException("TCP connection has dropped");
    }
    if (isCloudDevice(device_.get()) && !webSocket_.isConnected()) {
        throw SocketException("Web Socket IO connection has dropped");
    }
}

void RemoteAgentProcessor::sendPaced(bool& busy) {
    if (!device_ || !tcp_.isConnected()) {
        return;
    }
    const int rate = device_->sendRate();
    if (rate >= 1 && txQueue_.sendDue(rate) > 0) {
        busy = true;
    }
    if (keepAlive_) {
        keepAlive_->check(device_->usesKeepAlive());
    }
}

std::size_t RemoteAgentProcessor::pollTCP() {
    if (!tcp_.isConnected()) {
        return 0;
    }
    std::size_t total = 0;
    while (auto bytes = tcp_.pollRead()) {
        total += bytes->size();
        if (keepAlive_) {
            keepAlive_->onReceived();
        }
        tcpReceiveBuffer_.appendAll(*bytes);
        // A frame with an unknown op code ends a decoding run after dropping its
        // header; the complete frames behind it must not wait for more input.
        std::size_t unread = tcpReceiveBuffer_.unreadBytes().size();
        for (;;) {
            for (RXMessagePtr& message : MessageDecoder::decodeAll(tcpReceiveBuffer_)) {
                if (reachesMainSide(*message)) {
                    postToMain(std::make_shared<RXWorkerMessage>(message));
                }
                enqueueReceived(std::move(message));
            }
            const std::size_t left = tcpReceiveBuffer_.unreadBytes().size();
            if (left == 0 || left >= unread) {
                break;
            }
            unread = left;
        }
        // A peer that streams without ever completing a frame must not grow the
        // buffer without bound: the link counts as dropped.
        if (tcpReceiveBuffer_.unreadBytes().size() > maxPendingTcpBytes) {
            tcpReceiveBuffer_.reset();
            throw SocketException("TCP receive buffer exceeded " +
                                  std::to_string(maxPendingTcpBytes) +
                                  " bytes without a complete frame");
        }
    }
    return total;
}

std::size_t RemoteAgentProcessor::pollWebSocketIO() {
    if (!webSocket_.isConnected()) {
        return 0;
    }
    std::size_t count = 0;
    while (auto message = webSocket_.pollRead()) {
        ++count;
        if (RemoteEventPtr event = EventDecoder::decode(*message)) {
            postToMain(std::make_shared<RemoteEventWorkerMessage>(event));
            enqueueRemoteEvent(std::move(event));
        }
    }
    return count;
}

std::size_t RemoteAgentProcessor::pollUDP() {
    if (!udp_.isOpen()) {
        return 0;
    }
    std::size_t count = 0;
    while (auto datagram = udp_.pollPacket()) {
        ++count;
        ByteDataBuffer buffer = ByteDataBuffer::fromBytes(std::move(datagram->bytes));
        RXMessagePtr message;
        try {
            message = MessageDecoder::decode(
                buffer, MessageOrigin{datagram->interfaceAddress, datagram->senderAddress});
        } catch (const std::exception&) {
            // Any host on the network can send a datagram: a bad one is dropped
            // (the decoder has logged it) and never costs the user the device.
            continue;
        }
        if (!message) {
            continue;
        }
        if (udpFilter_ == UDPRRXFilter::pollResponsesAndConnected && !message->isPollReply() &&
            !(device_ && device_->address() == datagram->senderAddress)) {
            continue;
        }
        // A TCP device's file and scene names were asked for over its link and
        // come back that way; a datagram's sender address proves nothing, and
        // one forged last block or end record would complete the download or
        // the scene list with the forger's data.
        if (isTcpDevice(device_.get()) && (rxMessageAs<FileDataRXMessage>(*message) ||
                                           rxMessageAs<SceneNameRXMessage>(*message))) {
            continue;
        }
        if (reachesMainSide(*message)) {
            postToMain(std::make_shared<RXWorkerMessage>(message, datagram->interfaceAddress,
                                                         datagram->senderAddress));
        }
        enqueueReceived(std::move(message));
    }
    return count;
}

bool RemoteAgentProcessor::discoveryTakes(const RXMessage& message) const {
    return message.isPollReply() && state_ != ProcessorState::shutdown &&
           (devicesSelected_ || poller_);
}

const FileDataRXMessage* RemoteAgentProcessor::downloadBlockOf(const RXMessage& message) const {
    return state_ == ProcessorState::connected ? rxMessageAs<FileDataRXMessage>(message) : nullptr;
}

void RemoteAgentProcessor::lookAt(const RXMessagePtr& message) {
    if (discoveryTakes(*message)) {
        discoveredDevices_.onRXMessage(*message);
    }
    if (const FileDataRXMessage* block = downloadBlockOf(*message)) {
        onFileData(*block);
    }
}

// Only what a step of a pass will look at is kept: the prober and the
// connectors look at anything, discovery at poll replies, a download at its
// file blocks. Everything else has gone to the main side already.
void RemoteAgentProcessor::enqueueReceived(RXMessagePtr message) {
    const bool stateMachineWaits =
        state_ == ProcessorState::probing || state_ == ProcessorState::connecting;
    if (!stateMachineWaits && !discoveryTakes(*message) && !downloadBlockOf(*message)) {
        return;
    }
    pushBounded(rxQueue_, std::move(message), overflowReported_,
                "Receive queue full: the oldest messages are dropped");
}

// Remote events wait only for the cloud connector; once connected they have
// all gone to the main side.
void RemoteAgentProcessor::enqueueRemoteEvent(RemoteEventPtr event) {
    if (state_ != ProcessorState::connecting) {
        return;
    }
    pushBounded(remoteEventQueue_, std::move(event), overflowReported_,
                "Remote event queue full: the oldest events are dropped");
}

void RemoteAgentProcessor::runPassSteps(bool& busy) {
    // 1. Re-open the datagram sockets, at most every 4 s.
    if (!udp_.isOpen()) {
        udpReopenTimer_.runEvery(udpReopenMillis, [this] { reopenUdp(); });
    }
    // 2. Links that dropped under a connected device.
    checkDrops();
    // 3. Paced sending and keep-alive.
    sendPaced(busy);
    // 4. Discovery broadcasts.
    if (poller_) {
        poller_->step();
    }
    // 5. Reading.
    if (pollTCP() > 0) {
        busy = true;
    }
    if (pollWebSocketIO() > 0) {
        busy = true;
    }
    if (pollUDP() > 0) {
        busy = true;
    }
    // 6. One message and one remote event for the state steps.
    RXMessagePtr message;
    if (!rxQueue_.empty()) {
        message = std::move(rxQueue_.front());
        rxQueue_.pop_front();
    }
    RemoteEventPtr remoteEvent;
    if (!remoteEventQueue_.empty()) {
        remoteEvent = std::move(remoteEventQueue_.front());
        remoteEventQueue_.pop_front();
    }
    // 7. State steps.
    if (state_ == ProcessorState::probing) {
        if (prober_) {
            prober_->step(message);
        }
    } else if (prober_) {
        reportError("Processor state is " + state_.text() + ", but prober is not null", false,
                    false);
        prober_.reset();
    }
    if (state_ == ProcessorState::connecting) {
        if (connector_) {
            connector_->step(message);
        }
        if (cloudConnector_) {
            cloudConnector_->step(remoteEvent);
        }
    } else if (connector_) {
        reportError("Processor state is " + state_.text() + ", but connector is not null", false,
                    false);
        connector_.reset();
    } else if (cloudConnector_) {
        reportError("Processor state is " + state_.text() + ", but cloud connector is not null",
                    false, false);
        cloudConnector_.reset();
    }
    // 8, 9. Discovery and file blocks. With no state machine waiting for the
    // queue, the rest of it goes through these two steps as well: one message
    // a pass could never keep up with a controller that streams status.
    if (message) {
        lookAt(message);
    }
    while (!rxQueue_.empty() && state_ != ProcessorState::probing &&
           state_ != ProcessorState::connecting) {
        RXMessagePtr next = std::move(rxQueue_.front());
        rxQueue_.pop_front();
        lookAt(next);
    }
    // 10. Clean-up after a disconnect request.
    if (state_ == ProcessorState::disconnected) {
        const bool reset = std::exchange(resetLinkOnCleanUp_, false);
        if (device_ || tcp_.isConnected() || webSocket_.isConnected()) {
            disconnect(!reset, true, std::nullopt, reset ? LinkEnd::reset : LinkEnd::orderly);
        }
    }
}

}  // namespace qr
