/*
 * Keeps one Socket.IO client at a time: `open` builds it with the token as auth and starts
 * connecting, incoming events queue in `received_` until `pollRead` takes them, and a reported
 * error closes the link. A closed client is not destroyed but moved to `retired_`, and
 * `dropFinished` frees the ones that report they are finished, at each `open` and `pollRead`. Each
 * link event calls the activity listener so the owner polls again.
 */
#include "device/engine/WebSocketIOTransceiver.hpp"

#include <algorithm>

#include "device/engine/SocketException.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebSocketIOTransceiver";

}  // namespace

WebSocketIOTransceiver::WebSocketIOTransceiver(Scheduler& scheduler) : scheduler_(scheduler) {}

WebSocketIOTransceiver::~WebSocketIOTransceiver() {
    // The listener is cleared first, so no owner callback runs while the link is torn down.
    onActivity_.clear();
    close();
}

bool WebSocketIOTransceiver::isFlushing() const {
    return std::any_of(retired_.begin(), retired_.end(),
                       [](const auto& client) { return !client->isFinished(); });
}

void WebSocketIOTransceiver::open(const std::string& path, const std::string& token,
                                  const std::string& url) {
    // `close` retires any current client; `dropFinished` then frees retired clients that are
    // already done.
    close();
    dropFinished();
    try {
        SocketIoClient::Options options;
        options.url = socketio::buildUrl(url, path);
        options.auth = Json::object();
        options.auth["token"] = token;
        options.connectTimeoutMillis = connectTimeoutMillis;
        options.extraCaFile = extraCaFile_;
        options.scheduler = &scheduler_;
        // A retired client finishing its close changes `isFlushing`, so the owner is told.
        options.onClosed = [this] { onActivity_(); };
        socket_ = std::make_unique<SocketIoClient>(
            std::move(options),
            [this](WebSocketIOMessage message) {
                received_.push_back(std::move(message));
                onActivity_();
            },
            [this](const std::string& data) {
                // After `close`, `socket_` is null, so the next `pollRead` or send throws; that
                // throw is how the engine notices the lost link.
                logError(tag, "onError", data);
                close();
                onActivity_();
            });
        socket_->connect();
    } catch (const std::exception& error) {
        // If `connect` threw, `close` retires the half-built client. If construction threw, there
        // is nothing to retire; the error still propagates.
        logError(tag, "Unable to open Web Socket IO", error);
        close();
        throw;
    }
}

void WebSocketIOTransceiver::close() {
    // Queued events are dropped so a new link never returns events of the old one.
    received_.clear();
    if (socket_) {
        socket_->close();
        // Retired rather than destroyed, because `close` can run inside the client's own error
        // handler.
        retired_.push_back(std::move(socket_));
    }
}

void WebSocketIOTransceiver::sendData(const WebSocketIOMessage& message) {
    checkConnected("Send Data").emit(message.event, message.data);
}

std::optional<WebSocketIOMessage> WebSocketIOTransceiver::pollRead() {
    dropFinished();
    // Throws even when nothing is queued, so a lost link surfaces at the next poll.
    checkConnected("pollRead");
    if (received_.empty()) {
        return std::nullopt;
    }
    WebSocketIOMessage message = std::move(received_.front());
    received_.pop_front();
    return message;
}

SocketIoClient& WebSocketIOTransceiver::checkConnected(const std::string& operation) {
    if (!socket_) {
        throw SocketException("Web socket io is not connected in " + operation);
    }
    return *socket_;
}

void WebSocketIOTransceiver::dropFinished() {
    std::erase_if(retired_, [](const std::unique_ptr<SocketIoClient>& client) {
        return client->isFinished();
    });
}

}  // namespace qr
