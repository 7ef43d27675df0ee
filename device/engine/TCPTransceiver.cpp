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

}  // namespace

bool setTcpKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probeCount) {
    const int on = 1;
    return fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) ==
               0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probeCount, sizeof probeCount) == 0;
}

struct TCPTransceiver::Closing {
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<Alarm> deadline;
};

struct TCPTransceiver::Attempt {
    Ipv4Address address;
    std::uint16_t port = 0;
    ConnectDone done;
    std::vector<std::optional<Ipv4Address>> sources;  // none: let the system choose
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
    for (auto& closing : closing_) {
        closing->socket->disconnect();
        closing->socket->abort();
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
    try {
        if (source) {
            logInfo(tag, "Attempting to connect : " + source->toString() + " --> " +
                             target(address, port));
            attempt->sources.push_back(source);
        } else {
            const auto interfaces = lister_();
            if (interfaces.size() > 1) {
                attempt->perInterface = true;
                for (const auto& item : interfaces) {
                    attempt->sources.push_back(item.address);
                }
            } else {
                logInfo(tag, "Attempting to connect : --> " + target(address, port));
                attempt->sources.push_back(std::nullopt);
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
    const std::optional<Ipv4Address> source = a.sources[a.next++];
    if (a.perInterface) {
        logInfo(tag, "Attempting to connect : " + source->toString() + " --> " +
                         target(a.address, a.port));
    }
    a.socket = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = a.socket.get();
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
    if (source && !socket->bind(QHostAddress(source->value()), 0)) {
        failed(socket->errorString().toStdString());
        return;
    }
    socket->connectToHost(QHostAddress(a.address.value()), a.port);
}

void TCPTransceiver::finishAttempt(std::unique_ptr<QTcpSocket> socket, std::exception_ptr failure) {
    std::unique_ptr<Attempt> attempt = std::move(attempt_);
    if (socket) {
        try {
            adopt(std::move(socket));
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

void TCPTransceiver::adopt(std::unique_ptr<QTcpSocket> socket) {
    socket_ = std::move(socket);
    rxBuffer_.clear();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    setKeepAliveOptions();
    QTcpSocket* raw = socket_.get();
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [this] {
        onReadable();
        onActivity_();
    });
    QObject::connect(
        raw, &QAbstractSocket::errorOccurred, raw, [this, raw](QAbstractSocket::SocketError error) {
            const bool failed = error != QAbstractSocket::RemoteHostClosedError;
            if (failed) {
                logError(tag, "onError", "SocketException: " + raw->errorString().toStdString());
            }
            QTimer::singleShot(0, raw, [this, failed] {
                if (failed) {
                    reset();
                } else {
                    close();
                }
                onActivity_();
            });
        });
    QObject::connect(raw, &QAbstractSocket::disconnected, raw, [this, raw] {
        QTimer::singleShot(0, raw, [this] {
            close();
            onActivity_();
        });
    });
    onReadable();
}

void TCPTransceiver::setKeepAliveOptions() {
    if (!setTcpKeepAlive(static_cast<int>(socket_->socketDescriptor()), keepAliveIdleSeconds,
                         keepAliveIntervalSeconds, keepAliveProbeCount)) {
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
        logError(tag, "Error sending TCP data", error);
        reset();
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
    // The socket leaves this transceiver at once; what was already written (a
    // quit message) still goes out before the FIN, for at most a second.
    std::unique_ptr<QTcpSocket> socket = std::move(socket_);
    socket->disconnect();
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() == 0) {
        socket->abort();
        return;
    }
    QTcpSocket* raw = socket.get();
    auto closing = std::make_unique<Closing>();
    closing->socket = std::move(socket);
    closing->deadline = std::make_unique<Alarm>(scheduler_, [this, raw] {
        raw->disconnect();
        raw->abort();
        dropClosing(raw);
    });
    closing->deadline->setAfter(closeFlushMillis);
    // The socket may not be destroyed inside its own signal: drop it from a
    // later turn of the loop (never, once this transceiver is gone).
    auto finished = [this, raw] {
        raw->disconnect();
        QTimer::singleShot(0, context_.get(), [this, raw] { dropClosing(raw); });
    };
    QObject::connect(raw, &QAbstractSocket::disconnected, raw, finished);
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw, finished);
    closing_.push_back(std::move(closing));
    raw->disconnectFromHost();
}

void TCPTransceiver::reset() {
    rxBuffer_.clear();
    if (!socket_) {
        return;
    }
    std::unique_ptr<QTcpSocket> socket = std::move(socket_);
    socket->disconnect();
    // A zero linger time makes the close discard the send queue and answer
    // with a reset; without it the system goes on retransmitting the queue,
    // and an abort alone does not change that.
    const auto fd = static_cast<int>(socket->socketDescriptor());
    const linger now{1, 0};
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now) != 0) {
        logError(tag, "Cannot discard the unsent data of the TCP socket",
                 SocketException(std::strerror(errno)));
    }
    socket->abort();
}

void TCPTransceiver::dropClosing(QTcpSocket* socket) {
    const auto it = std::find_if(closing_.begin(), closing_.end(),
                                 [socket](const auto& c) { return c->socket.get() == socket; });
    if (it == closing_.end()) {
        return;
    }
    closing_.erase(it);
    onActivity_();
}

int TCPTransceiver::socketDescriptor() const {
    return socket_ ? static_cast<int>(socket_->socketDescriptor()) : -1;
}

}  // namespace qr
