#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "device/base/Clock.hpp"
#include "device/base/EnumClass.hpp"
#include "device/base/Scheduler.hpp"
#include "device/engine/Discovery.hpp"
#include "device/engine/ElapsedTimer.hpp"
#include "device/engine/FileDownload.hpp"
#include "device/engine/KeepAlive.hpp"
#include "device/engine/PacedTXQueue.hpp"
#include "device/engine/TCPTransceiver.hpp"
#include "device/engine/UDPTransceiver.hpp"
#include "device/engine/WebSocketIOTransceiver.hpp"
#include "device/engine/WorkerMessages.hpp"
#include "device/engine/WorkerPort.hpp"
#include "device/protocol/ByteDataBuffer.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "device/remote/RemoteRequests.hpp"

namespace qr {

class Connector;
class CloudConnector;

class UDPRRXFilter : public EnumClass<UDPRRXFilter> {
public:
    enum Value : int { allowAll, pollResponsesAndConnected };
    QR_ENUM_VALUE_MEMBERS(UDPRRXFilter)

    static constexpr std::string_view typeName = "UDPRRXFilter";
    static constexpr std::array<std::string_view, 2> valueNames{"allowAll",
                                                                "pollResponsesAndConnected"};
};

// The connection engine. Lives on the background worker's thread and owns
// every socket, the discovery and connection state machines, the send and
// receive queues and the connected device. Its loop runs one pass, then sets
// an alarm for the next one after 5 or 50 ms, or for the moment the next paced
// message is due; a message from the main side or input on a link brings the
// next pass forward. Messages and socket events are handled between passes.
class RemoteAgentProcessor {
public:
    // Received messages and remote events waiting for the steps of a pass are
    // bounded: a flood drops the oldest rather than growing without end.
    static constexpr std::size_t maxQueuedMessages = 1024;

    RemoteAgentProcessor(WorkerPort mainPort, Scheduler& scheduler);
    ~RemoteAgentProcessor();
    RemoteAgentProcessor(const RemoteAgentProcessor&) = delete;
    RemoteAgentProcessor& operator=(const RemoteAgentProcessor&) = delete;

    // Posts the own port, starts listening and enters the loop.
    void run();
    // Ends the loop while the thread's event loop still runs: a connected
    // device gets its quit message, the links close and hand over what they
    // hold, then every socket is closed and `done` runs (at the latest after
    // the close-flush time).
    void shutdown(std::function<void()> done);
    // Ends the loop at once: state shutdown, sockets closed.
    void stop();
    // Brings the next pass forward to now (work has arrived).
    void wake();

    void onWorkerMessage(const WorkerMessagePtr& message);

    void sendEvent(Event event, std::optional<std::string> message = std::nullopt,
                   std::optional<std::string> error = std::nullopt, const Device* device = nullptr);
    void reportError(const std::string& message, bool disconnect, bool sendEvent,
                     const std::exception* error = nullptr, Event event = Event::error);
    // How the TCP link ends: `orderly` hands over what was written (a quit
    // message) before the FIN; `reset`, for a link given up after a failure,
    // discards what is unsent, so nothing of it reaches the controller later.
    enum class LinkEnd { orderly, reset };
    void disconnect(bool sendQuit, bool dropConnectors,
                    std::optional<ProcessorState> newState = std::nullopt,
                    LinkEnd linkEnd = LinkEnd::orderly);
    void sendTX(const TXMessagePtr& message, const Device* device = nullptr);
    void queueTX(const TXMessagePtr& message, std::optional<std::string> key = std::nullopt,
                 TXPriority priority = TXPriority::command);
    void sendRemoteRequest(const RemoteRequest& request);
    void closeSockets();

    // One pass of the loop; returns when the next one is due.
    std::int64_t pass();

    // State read by the discovery and connection steps.
    ProcessorState state() const { return state_; }
    void setState(ProcessorState state) { state_ = state; }
    const Device* device() const { return device_.get(); }
    DeviceSet selectedDeviceSet() const { return selectedDeviceSet_; }
    bool devicesSelected() const { return devicesSelected_; }
    MultiInterfaceUDPTransceiver& udp() { return udp_; }
    TCPTransceiver& tcp() { return tcp_; }
    WebSocketIOTransceiver& webSocket() { return webSocket_; }
    PacedTXQueue& txQueue() { return txQueue_; }
    DiscoveredDevices& discoveredDevices() { return discoveredDevices_; }
    const MonotonicClock& clock() const { return scheduler_.clock(); }
    void postToMain(WorkerMessagePtr message) const { mainPort_.post(std::move(message)); }
    // A connector is done: the engine takes its device and is connected.
    void completeConnection(std::unique_ptr<Device> device);
    // The cloud connector is done: the engine takes its device, is connected,
    // and hands the events that came before the start reply to the main side.
    void completeCloudConnection(std::unique_ptr<Device> device,
                                 const std::vector<RemoteEventPtr>& queuedEvents);
    void clearRemoteQueues();
    void clearReceiveQueues();
    void removePoller();
    void removeProber();
    bool hasPoller() const { return poller_ != nullptr; }
    bool hasProber() const { return prober_ != nullptr; }
    std::size_t downloadCount() const { return downloads_.size(); }
    // Passes run so far (tests bound the idle cost with it) and the received
    // messages waiting for the steps of a pass.
    std::uint64_t passCount() const { return passCount_; }
    // When the next pass is due, if the loop runs.
    std::optional<std::int64_t> nextPassAt() const {
        return loopAlarm_ ? loopAlarm_->deadline() : std::nullopt;
    }
    std::size_t queuedMessageCount() const { return rxQueue_.size(); }

private:
    void runPass();
    std::int64_t nextPassDeadline(bool busy) const;
    std::int64_t sleepAfterPass(bool busy, std::int64_t now) const;
    void runPassSteps(bool& busy);
    bool discoveryTakes(const RXMessage& message) const;
    // The file block in `message` while a download can take it, else none.
    const FileDataRXMessage* downloadBlockOf(const RXMessage& message) const;
    void lookAt(const RXMessagePtr& message);
    void enqueueReceived(RXMessagePtr message);
    void enqueueRemoteEvent(RemoteEventPtr event);
    void checkShutdown();
    void finishShutdown();
    void reopenUdp();
    void checkDrops();
    void sendPaced(bool& busy);
    std::size_t pollTCP();
    std::size_t pollUDP();
    std::size_t pollWebSocketIO();
    // The main side's requests, one operation each.
    class RequestHandler;
    void handle(const WorkerMessagePtr& message);
    void requestFile(const std::string& path);
    void onFileData(const FileDataRXMessage& block);

    WorkerPort mainPort_;
    std::unique_ptr<ReceivePort> receivePort_;
    Scheduler& scheduler_;
    DeviceSet selectedDeviceSet_ = DeviceSet::controllers;
    bool devicesSelected_ = false;
    ProcessorState state_ = ProcessorState::disconnected;
    // A disconnect request for a lost link: the clean-up resets the link.
    bool resetLinkOnCleanUp_ = false;
    UDPRRXFilter udpFilter_ = UDPRRXFilter::allowAll;
    ElapsedTimer udpReopenTimer_;
    MultiInterfaceUDPTransceiver udp_;
    TCPTransceiver tcp_;
    ByteDataBuffer tcpReceiveBuffer_;
    WebSocketIOTransceiver webSocket_;
    std::deque<RemoteEventPtr> remoteEventQueue_;
    PacedTXQueue txQueue_;
    std::unique_ptr<KeepAlive> keepAlive_;
    std::deque<RXMessagePtr> rxQueue_;
    DiscoveredDevices discoveredDevices_;
    std::unique_ptr<Poller> poller_;
    std::unique_ptr<Prober> prober_;
    std::unique_ptr<Connector> connector_;
    std::unique_ptr<CloudConnector> cloudConnector_;
    std::unique_ptr<Device> device_;
    // Downloads under way, registered at their first block, and the paths
    // requested on this connection (blocks of any other path are refused).
    std::map<std::string, FileDownload> downloads_;
    std::set<std::string> requestedFiles_;
    std::unique_ptr<Alarm> loopAlarm_;
    std::unique_ptr<Alarm> shutdownDeadline_;
    std::function<void()> shutdownDone_;
    bool stopped_ = false;
    bool inPass_ = false;
    bool overflowReported_ = false;
    std::uint64_t passCount_ = 0;
};

}  // namespace qr
