#include "device/engine/TCPTransceiver.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/engine/SocketException.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "TCPTransceiver";

std::string target(Ipv4Address address, std::uint16_t port) {
    return address.toString() + ":" + std::to_string(port);
}

// A zero linger time makes the close of the descriptor discard the send queue
// and answer with a reset; without it the system goes on retransmitting the
// queue, and an abort alone does not change that. Nothing to do without a
// descriptor (-1).
void resetOnClose(int fd) {
    const linger now{1, 0};
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now) != 0) {
        logError(tag, "Cannot discard the unsent data of the TCP socket",
                 SocketException(std::strerror(errno)));
    }
}

// The system's state of a TCP socket, or -1.
int tcpState(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return -1;
    }
    return info.tcpi_state;
}

// The descriptor of the socket while its system socket is still open, else -1.
// On a failure Qt's engine closes the descriptor before it reports the error,
// and socketDescriptor() keeps giving the old number until the report is over:
// by then that number may already name another file of this process.
int openDescriptor(const QAbstractSocket& socket) {
    return socket.isValid() ? static_cast<int>(socket.socketDescriptor()) : -1;
}

// The socket leaves its owner at once but may be inside one of its own
// signals: Qt deletes it from a later turn of the loop.
void discard(std::unique_ptr<QTcpSocket> socket) {
    socket->disconnect();
    socket->abort();
    socket.release()->deleteLater();
}

}  // namespace

// A closed link whose FIN is out, until the peer acknowledged or answered it.
struct TCPTransceiver::Closing {
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<Alarm> deadline;
    Endpoint remote;
    Endpoint local;
    bool finished = false;
};

struct TCPTransceiver::Attempt {
    struct Source {
        std::optional<Ipv4Address> address;  // none: let the system choose
        std::uint16_t port = 0;              // 0: any
    };
    Ipv4Address address;
    std::uint16_t port = 0;
    ConnectDone done;
    std::vector<Source> sources;
    std::size_t next = 0;
    bool perInterface = false;
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<Alarm> timer;
    std::exception_ptr lastFailure;
};

TCPTransceiver::TCPTransceiver(Scheduler& scheduler, InterfaceLister lister)
    : scheduler_(scheduler), lister_(std::move(lister)), context_(std::make_unique<QObject>()) {}

TCPTransceiver::~TCPTransceiver() {
    attempt_.reset();
    onActivity_.clear();
    close();
    // No close may go on retransmitting after the program has gone.
    for (auto& closing : closing_) {
        finishClose(closing.get(), false);
    }
    closing_.clear();
}

void TCPTransceiver::connect(Ipv4Address address, std::uint16_t port,
                             std::optional<Ipv4Address> source, ConnectDone done) {
    close();
    attempt_.reset();
    auto attempt = std::make_unique<Attempt>();
    attempt->address = address;
    attempt->port = port;
    attempt->done = std::move(done);
    const auto unfinished = unfinished_.find(Endpoint{address, port});
    try {
        if (unfinished != unfinished_.end() && (!source || *source == unfinished->second.address)) {
            const Endpoint& local = unfinished->second;
            logInfo(tag, "Attempting to connect : " + target(local.address, local.port) + " --> " +
                             target(address, port));
            attempt->sources.push_back({local.address, local.port});
        } else if (source) {
            logInfo(tag, "Attempting to connect : " + source->toString() + " --> " +
                             target(address, port));
            attempt->sources.push_back({source});
        } else {
            const auto interfaces = lister_();
            if (interfaces.size() > 1) {
                attempt->perInterface = true;
                for (const auto& item : interfaces) {
                    attempt->sources.push_back({item.address});
                }
            } else {
                logInfo(tag, "Attempting to connect : --> " + target(address, port));
                attempt->sources.push_back({});
            }
        }
    } catch (const std::exception& error) {
        logError(tag, "Unable to open TCP socket", error);
        ConnectDone failed = std::move(attempt->done);
        failed(std::current_exception());
        return;
    }
    attempt_ = std::move(attempt);
    startNextAttempt();
}

void TCPTransceiver::startNextAttempt() {
    Attempt& a = *attempt_;
    if (a.next >= a.sources.size()) {
        std::exception_ptr failure = a.lastFailure;
        if (a.perInterface || !failure) {
            failure = std::make_exception_ptr(
                SocketException("Unable to open socket to " + target(a.address, a.port)));
        }
        finishAttempt(nullptr, failure);
        return;
    }
    Attempt::Source& source = a.sources[a.next++];
    if (a.perInterface) {
        logInfo(tag, "Attempting to connect : " + source.address->toString() + " --> " +
                         target(a.address, a.port));
    }
    a.socket = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = a.socket.get();
    if (source.address && !socket->bind(QHostAddress(source.address->value()), source.port)) {
        if (source.port != 0) {
            logInfo(tag, "Local port " + std::to_string(source.port) +
                             " is taken: connecting from any port");
            source.port = 0;
            --a.next;
            a.socket.reset();
            startNextAttempt();
            return;
        }
        a.lastFailure =
            std::make_exception_ptr(SocketException(socket->errorString().toStdString()));
        a.socket.reset();
        // Not from inside the caller's own step.
        const std::uint64_t generation = ++generation_;
        QTimer::singleShot(0, context_.get(), [this, generation] {
            if (attempt_ && generation == generation_) {
                startNextAttempt();
            }
        });
        return;
    }
    const std::uint64_t generation = ++generation_;
    auto failed = [this, generation](const std::string& why) {
        if (!attempt_ || generation != generation_) {
            return;
        }
        attempt_->lastFailure = std::make_exception_ptr(SocketException(why));
        attempt_->timer->cancel();
        // Leave the socket's own signal before it is destroyed.
        QTimer::singleShot(0, context_.get(), [this, generation] {
            if (attempt_ && generation == generation_) {
                attempt_->socket.reset();
                startNextAttempt();
            }
        });
    };
    QObject::connect(socket, &QAbstractSocket::connected, socket, [this, generation] {
        if (!attempt_ || generation != generation_) {
            return;
        }
        attempt_->timer->cancel();
        std::unique_ptr<QTcpSocket> done = std::move(attempt_->socket);
        done->disconnect();
        finishAttempt(std::move(done), nullptr);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [socket, failed](QAbstractSocket::SocketError) {
                         socket->disconnect();
                         failed(socket->errorString().toStdString());
                     });
    a.timer = std::make_unique<Alarm>(scheduler_, [socket, failed] {
        socket->disconnect();
        socket->abort();
        failed("Connection timed out");
    });
    a.timer->setAfter(a.perInterface ? perInterfaceTimeoutMillis : connectTimeoutMillis);
    socket->connectToHost(QHostAddress(a.address.value()), a.port);
}

void TCPTransceiver::finishAttempt(std::unique_ptr<QTcpSocket> socket, std::exception_ptr failure) {
    std::unique_ptr<Attempt> attempt = std::move(attempt_);
    if (socket) {
        try {
            adopt(std::move(socket), Endpoint{attempt->address, attempt->port});
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            logError(tag, "Unable to open TCP socket", error);
        }
        close();
    }
    if (attempt && attempt->done) {
        attempt->done(failure);
    }
    onActivity_();
}

void TCPTransceiver::adopt(std::unique_ptr<QTcpSocket> socket, Endpoint remote) {
    socket_ = std::move(socket);
    rxBuffer_.clear();
    remote_ = remote;
    local_ = Endpoint{Ipv4Address(socket_->localAddress().toIPv4Address()), socket_->localPort()};
    // This connection has replaced whatever the peer still held of the last one.
    unfinished_.erase(remote);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    setKeepAliveOptions();
    if (!setTcpUserTimeout(openDescriptor(*socket_), tcpUserTimeoutMillis)) {
        throw SocketException("Cannot bound the time of unacknowledged TCP data");
    }
    QTcpSocket* raw = socket_.get();
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [this] {
        onReadable();
        onActivity_();
    });
    // The link ends inside the signal, while the socket still has its
    // descriptor: a reset after that would come too late to discard anything.
    auto notifyLater = [this] { QTimer::singleShot(0, context_.get(), [this] { onActivity_(); }); };
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw,
                     [this, raw, notifyLater](QAbstractSocket::SocketError error) {
                         if (socket_.get() != raw) {
                             return;
                         }
                         if (error == QAbstractSocket::RemoteHostClosedError) {
                             endByPeer();
                         } else {
                             failLink("onError", SocketException(raw->errorString().toStdString()));
                         }
                         notifyLater();
                     });
    QObject::connect(raw, &QAbstractSocket::disconnected, raw, [this, raw, notifyLater] {
        if (socket_.get() == raw) {
            endByPeer();
        }
        notifyLater();
    });
    onReadable();
}

void TCPTransceiver::setKeepAliveOptions() {
    if (!setTcpKeepAlive(openDescriptor(*socket_), keepAliveIdleSeconds, keepAliveIntervalSeconds,
                         keepAliveProbeCount)) {
        throw SocketException("Cannot set the TCP keep-alive options");
    }
}

bool TCPTransceiver::isConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TCPTransceiver::checkConnected(const std::string& operation) {
    if (!socket_) {
        throw SocketException("TCP socket is not connected in " + operation);
    }
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        reset();
        throw SocketException("TCP socket is not connected in " + operation);
    }
}

void TCPTransceiver::sendData(const Bytes& bytes) {
    checkConnected("sendData");
    const auto size = static_cast<qint64>(bytes.size());
    if (socket_->write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        SocketException error(socket_->errorString().toStdString());
        failLink("Error sending TCP data", error);
        throw error;
    }
    // Hand the frame to the system now rather than at the next turn of the
    // event loop, behind whatever else that turn holds: a slider's message
    // should not wait for an interface refresh.
    socket_->flush();
}

void TCPTransceiver::onReadable() {
    if (!socket_) {
        return;
    }
    const QByteArray data = socket_->readAll();
    rxBuffer_.insert(rxBuffer_.end(), data.begin(), data.end());
}

std::optional<Bytes> TCPTransceiver::pollRead() {
    checkConnected("pollRead");
    onReadable();
    if (rxBuffer_.empty()) {
        return std::nullopt;
    }
    Bytes out;
    out.swap(rxBuffer_);
    return out;
}

void TCPTransceiver::close() {
    rxBuffer_.clear();
    if (!socket_) {
        return;
    }
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        discard(std::move(socket_));
        return;
    }
    const int fd = openDescriptor(*socket_);
    if (fd < 0) {
        // The system has ended the link, and the peer never heard of it.
        reset();
        return;
    }
    // What was written (a quit message) goes to the system before the FIN; a
    // link that cannot even take that is not taking anything.
    socket_->flush();
    if (socket_->bytesToWrite() > 0) {
        reset();
        return;
    }
    std::unique_ptr<QTcpSocket> socket = std::move(socket_);
    socket->disconnect();
    // Only the sending half is closed, so the socket keeps its descriptor
    // and hears the peer's answer to the FIN.
    ::shutdown(fd, SHUT_WR);
    watchClose(std::move(socket), remote_, local_);
}

void TCPTransceiver::watchClose(std::unique_ptr<QTcpSocket> socket, const Endpoint& remote,
                                const Endpoint& local) {
    auto closing = std::make_unique<Closing>();
    Closing* raw = closing.get();
    QTcpSocket* watched = socket.get();
    closing->socket = std::move(socket);
    closing->remote = remote;
    closing->local = local;
    // Whatever the peer still sends is of no use now; its FIN or reset ends
    // the watch.
    QObject::connect(watched, &QTcpSocket::readyRead, watched, [watched] { watched->readAll(); });
    QObject::connect(watched, &QAbstractSocket::errorOccurred, watched,
                     [this, raw](QAbstractSocket::SocketError error) {
                         finishClose(raw, error == QAbstractSocket::RemoteHostClosedError);
                     });
    QObject::connect(watched, &QAbstractSocket::disconnected, watched,
                     [this, raw] { finishClose(raw, true); });
    closing->deadline =
        std::make_unique<Alarm>(scheduler_, [this, raw] { finishClose(raw, false); });
    closing->deadline->setAfter(closeFlushMillis);
    closing_.push_back(std::move(closing));
}

void TCPTransceiver::finishClose(Closing* closing, bool peerClosed) {
    if (closing->finished) {
        return;
    }
    closing->finished = true;
    closing->deadline->cancel();
    QTcpSocket* socket = closing->socket.get();
    socket->disconnect();
    // Answered (the peer's own FIN or reset) or acknowledged (the FIN is
    // through): the peer holds no open connection of ours. Otherwise the
    // link is dead or the peer never took the close: what the system still
    // holds must not arrive later, and the peer's stale connection is cleared
    // by the next connect from the same port. A link the system has ended
    // itself (its user time-out ran out) holds nothing any more and needs no
    // reset, but the peer still holds it just the same.
    const int fd = openDescriptor(*socket);
    if (!peerClosed && !(fd >= 0 && tcpState(fd) == TCP_FIN_WAIT2)) {
        rememberUnfinished(closing->remote, closing->local);
        resetOnClose(fd);
    }
    socket->abort();
    // The socket or the alarm may be inside its own call: the record goes
    // from a later turn of the loop (never, once this transceiver is gone).
    QTimer::singleShot(0, context_.get(), [this, closing] {
        const auto it = std::find_if(closing_.begin(), closing_.end(),
                                     [closing](const auto& c) { return c.get() == closing; });
        if (it != closing_.end()) {
            closing_.erase(it);
            onActivity_();
        }
    });
}

void TCPTransceiver::reset() {
    rxBuffer_.clear();
    if (!socket_) {
        return;
    }
    rememberUnfinished(remote_, local_);
    // A link the system has already ended (its user time-out ran out) holds
    // nothing to discard, and its old descriptor number is no longer its own.
    resetOnClose(openDescriptor(*socket_));
    discard(std::move(socket_));
}

void TCPTransceiver::failLink(const std::string& what, const SocketException& error) {
    logError(tag, what, error);
    reset();
}

void TCPTransceiver::endByPeer() {
    rxBuffer_.clear();
    if (socket_) {
        discard(std::move(socket_));
    }
}

void TCPTransceiver::rememberUnfinished(const Endpoint& remote, const Endpoint& local) {
    if (local.port != 0) {
        unfinished_[remote] = local;
    }
}

int TCPTransceiver::socketDescriptor() const {
    return socket_ ? openDescriptor(*socket_) : -1;
}

}  // namespace qr
