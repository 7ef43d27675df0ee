/*
 * Implements a Socket.IO client over one Qt WebSocket: free functions encode outgoing Engine.IO
 * and Socket.IO text packets and decode incoming ones into Frame values, and SocketIoClient drives
 * the connection with them. connect() builds the socket once, with TLS peer checking and an
 * optional extra CA file, routes the socket's signals to onText, onBinary, onDisconnected and
 * onSocketError, and arms the connect timer. The server's open packet sets the ping deadline and
 * triggers the Socket.IO CONNECT; its reply moves the client to connected and flushes the events
 * emitted before it. Failures go through fail, which reports once with auth strings masked, while
 * close() ends the link with a close handshake bounded by the linger timer.
 */
#include "device/engine/SocketIoClient.hpp"

#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <QWebSocket>
#include "device/base/Scheduler.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "device/base/QtText.hpp"
#include "device/engine/TcpOptions.hpp"
#include "device/log/Log.hpp"
#include "device/remote/LinkPolicy.hpp"

namespace qr {
namespace socketio {
namespace {

// Engine.IO packet types, the first character of each WebSocket text message; a Socket.IO packet
// travels inside a message packet ('4').
constexpr char enginePacketOpen = '0';
constexpr char enginePacketClose = '1';
constexpr char enginePacketPing = '2';
constexpr char enginePacketPong = '3';
constexpr char enginePacketMessage = '4';
constexpr char enginePacketUpgrade = '5';
constexpr char enginePacketNoop = '6';

// Ack ids and attachment counts are small; longer digit runs are refused
// rather than overflowed.
constexpr std::size_t maxAckIdDigits = 15;
constexpr std::size_t maxAttachmentDigits = 6;

// Compact output with no indentation; invalid UTF-8 inside strings is replaced instead of making
// dump throw.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of decimal digits at `pos`; none when there is no digit.
std::optional<std::uint64_t> readNumber(std::string_view text, std::size_t& pos,
                                        std::size_t maxDigits, const char* what) {
    // The length check runs before a digit is added, so with maxDigits 6 the text "123456-" yields
    // 123456 with pos on the '-', while "1234567-" throws at the seventh digit; 15 digits stay far
    // below the uint64 range, so the value cannot overflow.
    const std::size_t start = pos;
    std::uint64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (pos - start >= maxDigits) {
            throw ProtocolError(std::string(what) + " too long");
        }
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        ++pos;
    }
    if (pos == start) {
        return std::nullopt;
    }
    return value;
}

// An event payload is a non-empty JSON array whose first item, the event name, is a string.
bool isEventArray(const std::optional<Json>& payload) {
    return payload && payload->is_array() && !payload->empty() && (*payload)[0].is_string();
}

// Decodes the Socket.IO packet after the Engine.IO '4': a type digit, for binary kinds an
// attachment count and '-', an optional namespace from '/' up to ',', optional ack id digits, then
// JSON. For example "2/chat,17[\"x\"]" gives an event in "/chat" with ack id 17 and payload ["x"].
Frame decodeSocketPacket(std::string_view text) {
    if (text.empty()) {
        throw ProtocolError("Empty Socket.IO packet");
    }
    Frame frame;
    switch (text[0]) {
        case '0':
            frame.type = FrameType::connect;
            break;
        case '1':
            frame.type = FrameType::disconnect;
            break;
        case '2':
            frame.type = FrameType::event;
            break;
        case '3':
            frame.type = FrameType::ack;
            break;
        case '4':
            frame.type = FrameType::connectError;
            break;
        case '5':
            frame.type = FrameType::binaryEvent;
            break;
        case '6':
            frame.type = FrameType::binaryAck;
            break;
        default:
            throw ProtocolError("Unknown Socket.IO packet type");
    }
    // Reading starts after the one-character packet type.
    std::size_t pos = 1;
    const bool binary = frame.type == FrameType::binaryEvent || frame.type == FrameType::binaryAck;
    if (binary) {
        const auto count = readNumber(text, pos, maxAttachmentDigits, "Attachment count");
        if (!count || pos >= text.size() || text[pos] != '-') {
            throw ProtocolError("Binary packet without attachment count");
        }
        frame.attachments = static_cast<std::size_t>(*count);
        ++pos;
    }
    // Without a comma the whole rest is the namespace, leaving no ack id or payload to read.
    if (pos < text.size() && text[pos] == '/') {
        const std::size_t comma = text.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        frame.nsp = std::string(text.substr(pos, end - pos));
        pos = comma == std::string_view::npos ? text.size() : comma + 1;
    }
    // The ack id is the run of digits right before the JSON, so "312[]" decodes as an ack with id
    // 12 and payload [].
    frame.ackId = readNumber(text, pos, maxAckIdDigits, "Ack id");
    if (pos < text.size()) {
        frame.payload = parseJson(text.substr(pos));
    }

    const auto& payload = frame.payload;
    // These shape checks are what handle relies on when it dereferences the payload of
    // connect-error and binary-event frames without checking it again.
    switch (frame.type) {
        case FrameType::connect:
            if (!payload || !payload->is_object()) {
                throw ProtocolError("CONNECT packet without an object");
            }
            break;
        case FrameType::disconnect:
            if (payload) {
                throw ProtocolError("DISCONNECT packet with a payload");
            }
            break;
        case FrameType::event:
        case FrameType::binaryEvent:
            if (!isEventArray(payload)) {
                throw ProtocolError("Event packet without an event name");
            }
            break;
        case FrameType::ack:
        case FrameType::binaryAck:
            if (!frame.ackId || !payload || !payload->is_array()) {
                throw ProtocolError("Ack packet without id or arguments");
            }
            break;
        case FrameType::connectError:
            if (!payload || !(payload->is_object() || payload->is_string())) {
                throw ProtocolError("Connect error packet without an error");
            }
            break;
        default:
            break;
    }
    return frame;
}

}  // namespace

// Only the host and port of `address` are kept; its path and query are dropped, and the scheme
// becomes wss or ws by LinkPolicy. The path is normalized to one leading and one trailing slash:
// "socket.io//" loses its trailing slashes, gains a leading one and ends as "/socket.io/", while
// "" and "/" both give "/".
QUrl buildUrl(std::string_view address, std::string_view path) {
    const QUrl in(toQString(address), QUrl::StrictMode);
    if (!in.isValid() || in.host().isEmpty()) {
        throw std::invalid_argument("Invalid Socket.IO server address");
    }
    if (!LinkPolicy::isEncrypted(in) && !LinkPolicy::isPlain(in)) {
        throw std::invalid_argument("Unsupported Socket.IO address scheme: " +
                                    in.scheme().toLower().toStdString());
    }
    if (!LinkPolicy::allows(in)) {
        throw std::invalid_argument("Unencrypted Socket.IO link refused to " +
                                    in.host().toStdString());
    }
    QUrl out;
    out.setScheme(LinkPolicy::isEncrypted(in) ? QStringLiteral("wss") : QStringLiteral("ws"));
    out.setHost(in.host());
    // QUrl reports -1 for an absent port, and setting -1 leaves the port unspecified, so the
    // scheme's default applies.
    out.setPort(in.port());

    std::string trimmed(path);
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    if (trimmed.empty() || trimmed.front() != '/') {
        trimmed.insert(trimmed.begin(), '/');
    }
    if (trimmed.size() > 1) {
        trimmed.push_back('/');
    }
    out.setPath(QString::fromStdString(trimmed));
    // Asks for Engine.IO protocol 4 directly over WebSocket, with no polling handshake first.
    out.setQuery(QStringLiteral("EIO=4&transport=websocket"));
    if (!out.isValid()) {
        throw std::invalid_argument("Invalid Socket.IO path");
    }
    return out;
}

// "4" is the Engine.IO message type and "0" the Socket.IO CONNECT to the main namespace, with
// `auth` as its JSON payload.
std::string encodeConnect(const Json& auth) {
    return "40" + dump(auth);
}

// Produces "42" followed by ["name"] or ["name", argument]: an event on the main namespace with no
// ack id.
std::string encodeEvent(std::string_view name, const std::optional<Json>& argument) {
    Json packet = Json::array();
    packet.push_back(std::string(name));
    if (argument) {
        packet.push_back(*argument);
    }
    return "42" + dump(packet);
}

// Acknowledges a server event with an empty argument list, e.g. id 7 gives "437[]".
std::string encodeAck(std::uint64_t id) {
    return "43" + std::to_string(id) + "[]";
}

// DISCONNECT from the main namespace, sent inside an Engine.IO message packet.
std::string encodeDisconnect() {
    return "41";
}

// The pong echoes whatever data the ping carried.
std::string encodePong(std::string_view data) {
    return std::string(1, enginePacketPong) + std::string(data);
}

// The open packet's JSON is parsed and returned at once and message packets are decoded as
// Socket.IO packets; every other type keeps the text after its type character in `data`, which
// lets a pong echo its ping.
Frame decodeFrame(std::string_view text) {
    if (text.empty()) {
        throw ProtocolError("Empty packet");
    }
    const std::string_view rest = text.substr(1);
    Frame frame;
    switch (text[0]) {
        case enginePacketOpen:
            frame.type = FrameType::open;
            frame.payload = parseJson(rest);
            if (!frame.payload->is_object()) {
                throw ProtocolError("Open packet without an object");
            }
            return frame;
        case enginePacketClose:
            frame.type = FrameType::close;
            break;
        case enginePacketPing:
            frame.type = FrameType::ping;
            break;
        case enginePacketPong:
            frame.type = FrameType::pong;
            break;
        case enginePacketMessage:
            return decodeSocketPacket(rest);
        case enginePacketUpgrade:
            frame.type = FrameType::upgrade;
            break;
        case enginePacketNoop:
            frame.type = FrameType::noop;
            break;
        default:
            throw ProtocolError("Unknown packet type");
    }
    frame.data = std::string(rest);
    return frame;
}

// One argument after the name becomes `data` as it is, several become an array of all of them, and
// none leave `data` unset: ["a",1,2] gives event "a" with data [1,2].
WebSocketIOMessage eventMessage(const Frame& frame) {
    WebSocketIOMessage message;
    if (!isEventArray(frame.payload)) {
        throw ProtocolError("Event packet without an event name");
    }
    const Json& items = *frame.payload;
    message.event = items[0].get<std::string>();
    if (items.size() == 2) {
        message.data = items[1];
    } else if (items.size() > 2) {
        message.data = Json(items.begin() + 1, items.end());
    }
    return message;
}

}  // namespace socketio

namespace {

constexpr const char* tag = "WebSocketIOTransceiver";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again.
void replaceAll(std::string& text, const std::string& what, std::string_view with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}

}  // namespace

// Only stores its inputs; nothing is opened until connect().
SocketIoClient::SocketIoClient(Options options, EventListener onEvent, ErrorListener onError)
    : options_(std::move(options)), onEvent_(std::move(onEvent)), onError_(std::move(onError)) {}

// Disconnecting every signal of the socket first keeps the lambdas that capture this from running
// during or after the abort.
SocketIoClient::~SocketIoClient() {
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
    }
}

// The socket, its handlers and the timers are created here, so a client is used for a single
// connection.
void SocketIoClient::connect() {
    if (state_ != SocketIoClientState::idle) {
        throw std::logic_error("A Socket.IO client connects only once");
    }
    auto socket = std::make_unique<QWebSocket>();
    // Frames and whole messages from the server are both capped at socketio::maxMessageBytes.
    socket->setMaxAllowedIncomingFrameSize(socketio::maxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(socketio::maxMessageBytes);
    if (options_.url.scheme() == QLatin1String("wss")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // With VerifyPeer a certificate that fails to verify raises sslErrors, which the handler
        // below turns into a failure.
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!options_.extraCaFile.empty()) {
            const QList<QSslCertificate> extra =
                QSslCertificate::fromPath(QString::fromStdString(options_.extraCaFile), QSsl::Pem,
                                          QSslCertificate::PatternSyntax::FixedString);
            if (extra.isEmpty()) {
                throw std::invalid_argument("No CA certificate in " + options_.extraCaFile);
            }
            // An explicit CA list replaces the system's, so it is listed too.
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        }
        socket->setSslConfiguration(tls);
    }

    QWebSocket* raw = socket.get();
    // Each connection uses the socket as its context object, so the handlers go away together with
    // the socket.
    QObject::connect(raw, &QWebSocket::textMessageReceived, raw,
                     [this](const QString& message) { onText(message.toStdString()); });
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, raw,
                     [this](const QByteArray&) { onBinary(); });
    QObject::connect(raw, &QWebSocket::disconnected, raw, [this] { onDisconnected(); });
    QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), raw,
                     [this](QAbstractSocket::SocketError) { onSocketError(); });
    // Joins the errors as "TLS error: A; B": each adds " text;" and the last ';' is dropped.
    QObject::connect(raw, &QWebSocket::sslErrors, raw, [this](const QList<QSslError>& errors) {
        std::string text = "TLS error:";
        for (const QSslError& error : errors) {
            text += " " + error.errorString().toStdString() + ";";
        }
        if (!errors.isEmpty()) {
            text.pop_back();
        }
        fail(text);
    });

    // An injected scheduler drives the timers; without one the system scheduler is used.
    Scheduler& scheduler = options_.scheduler ? *options_.scheduler : Scheduler::system();
    connectTimer_ = std::make_unique<Alarm>(scheduler, [this] {
        fail("Connect timed out after " + std::to_string(options_.connectTimeoutMillis) + " ms");
    });
    pingTimer_ = std::make_unique<Alarm>(scheduler, [this] { fail("Ping timeout"); });
    // The server did not complete the close handshake in time, so the link is dropped and the
    // close is finished anyway.
    lingerTimer_ = std::make_unique<Alarm>(scheduler, [this] {
        socket_->abort();
        setClosed();
    });

    socket_ = std::move(socket);
    state_ = SocketIoClientState::opening;
    // The connect timer is cancelled only on the CONNECT reply, so it bounds the WebSocket
    // opening, the Engine.IO open and the Socket.IO connect together.
    connectTimer_->setAfter(options_.connectTimeoutMillis);
    socket_->open(QNetworkRequest(options_.url));
    // The WebSocket opens its TCP socket as a child of its own; what this
    // program writes into the link must not reach the agent long after it
    // was written either, so the bound goes on it once it is connected.
    if (QAbstractSocket* tcp = socket_->findChild<QAbstractSocket*>()) {
        // The descriptor exists only once the TCP socket is connected, so the timeout is set from
        // its connected signal.
        QObject::connect(tcp, &QAbstractSocket::connected, tcp, [tcp] {
            if (!setTcpUserTimeout(static_cast<int>(tcp->socketDescriptor()),
                                   tcpUserTimeoutMillis)) {
                logError(tag, "Cannot bound the time of unacknowledged TCP data");
            }
        });
    } else {
        logError(tag, "The WebSocket has no TCP socket to bound");
    }
}

// Returns -1 when there is no socket yet or the WebSocket has no child TCP socket.
int SocketIoClient::tcpSocketDescriptor() const {
    const QAbstractSocket* tcp = socket_ ? socket_->findChild<QAbstractSocket*>() : nullptr;
    return tcp ? static_cast<int>(tcp->socketDescriptor()) : -1;
}

// Before the CONNECT reply the encoded events are queued and sent in order on it; while closing or
// closed they are dropped without notice.
void SocketIoClient::emit(std::string_view event, const std::optional<Json>& argument) {
    switch (state_) {
        case SocketIoClientState::idle:
        case SocketIoClientState::opening:
        case SocketIoClientState::awaitingConnect:
            queued_.push_back(socketio::encodeEvent(event, argument));
            break;
        case SocketIoClientState::connected:
            send(socketio::encodeEvent(event, argument));
            break;
        default:
            break;
    }
}

// An idle client has no socket yet, so it only becomes closed; a connected one tells the server
// with DISCONNECT before the WebSocket closes.
void SocketIoClient::close() {
    switch (state_) {
        case SocketIoClientState::idle:
            state_ = SocketIoClientState::closed;
            return;
        case SocketIoClientState::closing:
        case SocketIoClientState::closed:
            return;
        case SocketIoClientState::connected:
            send(socketio::encodeDisconnect());
            break;
        default:
            break;
    }
    stopTimers();
    queued_.clear();
    // socket_ is set in every state that reaches here, because only the idle state exists before
    // connect() creates it.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        // The close frame goes out behind the frames already written, and the
        // WebSocket ends once the server answered it.
        state_ = SocketIoClientState::closing;
        lingerTimer_->setAfter(closeLingerMillis);
        socket_->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        state_ = SocketIoClientState::closed;
        socket_->abort();
    }
}

// Text that arrives while binary attachments are still due, or that fails to decode, ends the
// connection through fail.
void SocketIoClient::onText(const std::string& text) {
    if (state_ == SocketIoClientState::closing || state_ == SocketIoClientState::closed) {
        return;
    }
    socketio::Frame frame;
    try {
        if (pendingAttachments_ > 0) {
            throw socketio::ProtocolError("Text frame where a binary attachment belongs");
        }
        frame = socketio::decodeFrame(text);
    } catch (const std::exception& error) {
        fail(std::string("Malformed packet: ") + error.what());
        return;
    }
    handle(frame);
}

// Binary attachments are counted off and their content discarded: after "51-[...]" one binary
// frame brings the count back to zero.
void SocketIoClient::onBinary() {
    if (state_ == SocketIoClientState::closing || state_ == SocketIoClientState::closed) {
        return;
    }
    if (pendingAttachments_ == 0) {
        fail("Malformed packet: binary frame without a binary packet");
        return;
    }
    --pendingAttachments_;
}

// While closing, the disconnect is the expected end of the close handshake; at any other time it
// is a failure, with the close code when it is not the normal one.
void SocketIoClient::onDisconnected() {
    if (state_ == SocketIoClientState::closing) {
        lingerTimer_->cancel();
        setClosed();
        return;
    }
    std::string reason = "Connection closed";
    if (socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
        reason += " (code " + std::to_string(static_cast<int>(socket_->closeCode())) + ")";
    }
    fail(reason);
}

void SocketIoClient::onSocketError() {
    if (state_ == SocketIoClientState::closing) {
        lingerTimer_->cancel();
        setClosed();
        return;
    }
    fail("WebSocket error: " + socket_->errorString().toStdString());
}

// Frames of any other namespace are ignored.
void SocketIoClient::handle(const socketio::Frame& frame) {
    using socketio::FrameType;
    if (frame.nsp != "/") {
        return;  // only the main namespace is ours
    }
    switch (frame.type) {
        case FrameType::open:
            onOpenPacket(frame);
            break;
        case FrameType::close:
            fail("Closed by the server");
            break;
        // The ping deadline restarts with every ping, so a server that stops pinging for longer
        // than its interval plus timeout ends the link.
        case FrameType::ping:
            send(socketio::encodePong(frame.data));
            pingTimer_->setAfter(pingDeadlineMillis_);
            break;
        case FrameType::connect:
            if (state_ == SocketIoClientState::awaitingConnect) {
                state_ = SocketIoClientState::connected;
                connectTimer_->cancel();
                // Sending from a swapped-out list keeps the loop valid even if a send leads to
                // fail, which clears queued_.
                std::vector<std::string> queued;
                queued.swap(queued_);
                for (const std::string& text : queued) {
                    send(text);
                }
            }
            break;
        case FrameType::disconnect:
            fail("Disconnected by the server");
            break;
        case FrameType::event:
            // An event that asks for an ack gets it before the listener sees the event.
            if (frame.ackId) {
                send(socketio::encodeAck(*frame.ackId));
            }
            onEvent_(socketio::eventMessage(frame));
            break;
        case FrameType::connectError: {
            // The reason comes from a string payload or from the object's "message" string and
            // stays empty otherwise.
            const Json& error = *frame.payload;
            std::string message;
            if (error.is_string()) {
                message = error.get<std::string>();
            } else if (error.contains("message") && error["message"].is_string()) {
                message = error["message"].get<std::string>();
            }
            fail("Connect error: " + message);
            break;
        }
        case FrameType::binaryEvent:
        case FrameType::binaryAck:
            // Binary packets are not handled; the count only lets onBinary swallow the attachments
            // that follow.
            pendingAttachments_ = frame.attachments;
            if (frame.type == FrameType::binaryEvent) {
                logInfo(tag, "Ignoring binary Socket.IO event " +
                                 (*frame.payload)[0].get<std::string>());
            } else {
                logInfo(tag, "Ignoring binary Socket.IO ack");
            }
            break;
        default:
            break;  // pong, upgrade, noop, acks of our events (we ask for none)
    }
}

// Open packets outside the opening state are ignored. The deadline is pingInterval plus
// pingTimeout, each capped at INT_MAX and the sum clamped to 1..INT_MAX: 25000 and 20000 give
// 45000 ms, and 0 and 0 give 1 ms.
void SocketIoClient::onOpenPacket(const socketio::Frame& frame) {
    if (state_ != SocketIoClientState::opening) {
        return;
    }
    const Json& open = *frame.payload;
    const auto interval = open.find("pingInterval");
    const auto timeout = open.find("pingTimeout");
    if (interval == open.end() || timeout == open.end() || !interval->is_number_unsigned() ||
        !timeout->is_number_unsigned()) {
        fail("Malformed packet: open packet without ping settings");
        return;
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const std::uint64_t sum = std::min(interval->get<std::uint64_t>(), limit) +
                              std::min(timeout->get<std::uint64_t>(), limit);
    pingDeadlineMillis_ = static_cast<int>(std::clamp<std::uint64_t>(sum, 1, limit));
    // The CONNECT goes out only after the server's open packet, and the ping timer runs from then
    // on.
    send(socketio::encodeConnect(options_.auth));
    state_ = SocketIoClientState::awaitingConnect;
    pingTimer_->setAfter(pingDeadlineMillis_);
}

void SocketIoClient::send(const std::string& text) {
    socket_->sendTextMessage(QString::fromStdString(text));
}

// Only the first failure is reported; later ones, and those during or after an orderly close,
// return here.
void SocketIoClient::fail(const std::string& reason) {
    if (state_ == SocketIoClientState::closing || state_ == SocketIoClientState::closed) {
        return;
    }
    state_ = SocketIoClientState::closed;
    stopTimers();
    queued_.clear();
    // Not from inside the socket's own signal; the socket outlives this turn of
    // the event loop, and its signals are ignored from now on.
    QWebSocket* socket = socket_.get();
    // The abort is deferred to a later turn because fail may run inside one of the socket's own
    // signals; using the socket as the context drops the call if the socket is destroyed first.
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
    // Calling a copy keeps the listener alive even if it destroys or resets this client.
    const ErrorListener notify = onError_;
    notify(redacted(reason));
}

// Used by close() and fail, so no timer can fire after the client has left its active states.
void SocketIoClient::stopTimers() {
    connectTimer_->cancel();
    pingTimer_->cancel();
    lingerTimer_->cancel();
}

// Reached only from the closing state, once the handshake ends or the linger timer expires, so
// onClosed marks an orderly close.
void SocketIoClient::setClosed() {
    state_ = SocketIoClientState::closed;
    if (options_.onClosed) {
        options_.onClosed();
    }
}

// Each non-empty string value of the auth object is replaced by "***", so credentials echoed back
// in a server message or error do not reach the error listener.
std::string SocketIoClient::redacted(std::string text) const {
    if (options_.auth.is_object()) {
        for (const auto& item : options_.auth.items()) {
            if (item.value().is_string()) {
                const std::string secret = item.value().get<std::string>();
                if (!secret.empty()) {
                    replaceAll(text, secret, "***");
                }
            }
        }
    }
    return text;
}

}  // namespace qr
