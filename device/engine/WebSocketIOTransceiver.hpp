#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/Scheduler.hpp"
#include "device/engine/ActivitySignal.hpp"
#include "device/engine/SocketIoClient.hpp"
#include "device/remote/WebSocketIOMessage.hpp"

namespace qr {

// The Socket.IO link to the remote agent of a cloud device. `open` only starts
// connecting and returns at once; what is sent before the server accepted the
// connection goes out right after. The link counts as connected from `open`
// until `close` or a reported error, so the engine notices a dropped link at
// its next pass. Everything runs on the owning thread's event loop.
class WebSocketIOTransceiver {
public:
    static constexpr int connectTimeoutMillis = 2000;

    explicit WebSocketIOTransceiver(Scheduler& scheduler = Scheduler::system());
    ~WebSocketIOTransceiver();
    WebSocketIOTransceiver(const WebSocketIOTransceiver&) = delete;
    WebSocketIOTransceiver& operator=(const WebSocketIOTransceiver&) = delete;

    // PEM certificates trusted besides the system's (tests trust their own
    // server with it); taken by the next `open`.
    void setExtraCaFile(std::string path) { extraCaFile_ = std::move(path); }

    // Closes any link and starts a new one. Throws (after logging "Unable to
    // open Web Socket IO") when the address is refused or the client cannot
    // be set up.
    void open(const std::string& path, const std::string& token, const std::string& url);
    void close();
    void sendData(const WebSocketIOMessage& message);
    std::optional<WebSocketIOMessage> pollRead();
    // Throws SocketException "Web socket io is not connected in <operation>".
    SocketIoClient& checkConnected(const std::string& operation);

    bool isConnected() const { return socket_ != nullptr; }
    // A closed link is still handing over its last frames.
    bool isFlushing() const;

    // Called after link events (an event received, the link lost, a close
    // finished): the owner's loop has something to look at.
    void setActivityListener(std::function<void()> listener) {
        onActivity_.setListener(std::move(listener));
    }
    // The server has accepted the connection (emits now go out at once).
    bool isEstablished() const {
        return socket_ && socket_->state() == SocketIoClientState::connected;
    }
    // The descriptor of the link's TCP socket (tests read its options), or -1.
    int tcpSocketDescriptor() const { return socket_ ? socket_->tcpSocketDescriptor() : -1; }

private:
    void dropFinished();

    Scheduler& scheduler_;
    ActivitySignal onActivity_;
    std::unique_ptr<SocketIoClient> socket_;
    std::deque<WebSocketIOMessage> received_;
    // Closed clients live on until their last frames are out; they are
    // destroyed later, never from inside their own handlers.
    std::vector<std::unique_ptr<SocketIoClient>> retired_;
    std::string extraCaFile_;
};

}  // namespace qr
