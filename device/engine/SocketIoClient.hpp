#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUrl>

#include "device/base/EnumClass.hpp"
#include "device/log/Log.hpp"
#include "device/remote/WebSocketIOMessage.hpp"

class QWebSocket;

namespace qr {

class Alarm;
class Scheduler;

// A small Socket.IO v5 client over Engine.IO v4, WebSocket transport only.
// Debian ships no C++ Socket.IO client, and the remote agent needs little of
// the protocol: one namespace, text events, a connect handshake with an auth
// payload, and the server's heartbeat.
namespace socketio {

// Deeper JSON than this is refused: no message of the remote agent comes near
// it, and an unbounded depth lets a peer exhaust memory and stack.
inline constexpr int maxJsonDepth = 64;
// Larger WebSocket messages close the link (the agent's zone maps are far smaller).
inline constexpr std::uint64_t maxMessageBytes = 8u * 1024u * 1024u;

// What one text frame holds: an Engine.IO packet, and for messages the
// Socket.IO packet inside it.
class FrameType : public EnumClass<FrameType> {
public:
    enum Value : int {
        open,
        close,
        ping,
        pong,
        upgrade,
        noop,
        connect,
        disconnect,
        event,
        ack,
        connectError,
        binaryEvent,
        binaryAck,
    };
    QR_ENUM_VALUE_MEMBERS(FrameType)

    static constexpr std::string_view typeName = "SocketIoFrameType";
    static constexpr std::array<std::string_view, 13> valueNames{
        "open",       "close", "ping", "pong",         "upgrade",     "noop",     "connect",
        "disconnect", "event", "ack",  "connectError", "binaryEvent", "binaryAck"};
};

struct Frame {
    FrameType type{};
    std::string nsp = "/";
    std::optional<std::uint64_t> ackId{};
    std::size_t attachments = 0;  // binary frames that follow a binary packet
    std::optional<Json> payload{};
    std::string data{};  // what follows the type of a ping, pong or close packet

    friend bool operator==(const Frame&, const Frame&) = default;
};

// A frame the protocol does not allow.
class ProtocolError : public Error {
public:
    explicit ProtocolError(std::string message)
        : Error("SocketIoProtocolError", std::move(message)) {}
};

// The WebSocket address for a Socket.IO server: scheme, host and port of
// `address` (https and wss give wss, http and ws give ws), the path with
// exactly one trailing "/", and the Engine.IO query. Unencrypted links are
// refused unless LinkPolicy allows them (only tests do). Throws
// std::invalid_argument.
QUrl buildUrl(std::string_view address, std::string_view path);

// Parses JSON text, keeping key order, refusing nesting beyond maxJsonDepth.
// Throws ProtocolError.
Json parseJson(std::string_view text);

std::string encodeConnect(const Json& auth);
std::string encodeEvent(std::string_view name, const std::optional<Json>& argument);
std::string encodeAck(std::uint64_t id);
std::string encodeDisconnect();
std::string encodePong(std::string_view data);

// Throws ProtocolError for a frame the protocol does not allow.
Frame decodeFrame(std::string_view text);

// An event frame as a message: no argument gives none, one argument is the
// data, several arrive as the array of all of them.
WebSocketIOMessage eventMessage(const Frame& frame);

}  // namespace socketio

class SocketIoClientState : public EnumClass<SocketIoClientState> {
public:
    enum Value : int {
        idle,             // made, not yet connecting
        opening,          // WebSocket handshake, waiting for the Engine.IO open packet
        awaitingConnect,  // CONNECT sent, waiting for the server's answer
        connected,
        closing,  // closed by us; queued frames drain before the WebSocket closes
        closed,
    };
    QR_ENUM_VALUE_MEMBERS(SocketIoClientState)

    static constexpr std::string_view typeName = "SocketIoClientState";
    static constexpr std::array<std::string_view, 6> valueNames{
        "idle", "opening", "awaitingConnect", "connected", "closing", "closed"};
};

// One connection to a Socket.IO server, on the event loop of the thread that
// made it; nothing blocks. There is no reconnection: after a failure the
// client stays closed, and the owner makes a new one.
//
// The listeners are called from the client's socket and timer handlers; they
// must not destroy the client (keep it until a later turn of the event loop).
class SocketIoClient {
public:
    using EventListener = std::function<void(WebSocketIOMessage message)>;
    // The text never holds a string of the auth payload.
    using ErrorListener = std::function<void(const std::string& data)>;

    struct Options {
        QUrl url;  // from socketio::buildUrl
        Json auth = Json::object();
        int connectTimeoutMillis = 2000;  // until the server answers CONNECT
        std::string extraCaFile;          // PEM certificates trusted besides the system's
        Scheduler* scheduler = nullptr;   // the deadlines' clock; none: the system's
        // Called once the client has ended for good, after a close too.
        std::function<void()> onClosed;
    };

    // How long a closed link may take to hand over its last frames.
    static constexpr int closeLingerMillis = 1000;

    SocketIoClient(Options options, EventListener onEvent, ErrorListener onError);
    ~SocketIoClient();
    SocketIoClient(const SocketIoClient&) = delete;
    SocketIoClient& operator=(const SocketIoClient&) = delete;

    // Starts connecting. Throws when the client cannot be set up (an unreadable
    // CA file); every later failure goes to the error listener, once.
    void connect();

    // Sends an event; before the server accepted the connection it is queued
    // and sent, in order, right after. Dropped once the client is closing.
    void emit(std::string_view event, const std::optional<Json>& argument);

    // Leaves the namespace and closes the WebSocket after what was sent
    // before. No error is reported after this.
    void close();

    SocketIoClientState state() const { return state_; }
    bool isFinished() const { return state_ == SocketIoClientState::closed; }

    // The descriptor of the TCP socket under the WebSocket (tests read its
    // options), or -1.
    int tcpSocketDescriptor() const;

private:
    void onText(const std::string& text);
    void onBinary();
    void onDisconnected();
    void onSocketError();
    void handle(const socketio::Frame& frame);
    void onOpenPacket(const socketio::Frame& frame);
    void send(const std::string& text);
    void fail(const std::string& reason);
    void stopTimers();
    void setClosed();
    std::string redacted(std::string text) const;

    Options options_;
    EventListener onEvent_;
    ErrorListener onError_;
    SocketIoClientState state_ = SocketIoClientState::idle;
    std::unique_ptr<QWebSocket> socket_;
    std::unique_ptr<Alarm> connectTimer_;
    std::unique_ptr<Alarm> pingTimer_;
    std::unique_ptr<Alarm> lingerTimer_;
    int pingDeadlineMillis_ = 0;
    std::size_t pendingAttachments_ = 0;
    std::vector<std::string> queued_;
};

}  // namespace qr
