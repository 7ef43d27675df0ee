/*
 * Keeps one Qt UDP socket per local IPv4 address, plus one on the any address, all bound to the
 * shared UDP port before Qt takes them. UDPTransceiver owns one socket: sends queue and are
 * flushed at once, and its readyRead handler drains arriving datagrams into its own queue.
 * MultiInterfaceUDPTransceiver keeps the set of those in step with the listed interfaces, leaving
 * out cellular ones. It sends through the first one, a chosen one or all of them, and on each poll
 * moves every transceiver's datagrams into one queue that it hands out oldest first. Each send and
 * poll asks for an update of the set, which runs on a later turn of the event loop.
 */
#include "device/engine/UDPTransceiver.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/engine/SocketException.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* udpTag = "UDPTransceiver";
constexpr const char* multiTag = "MultiInterfaceUDPTransceiver";

// Ipv4Address::value() is the host-order number, as the htonl below shows, which is what
// QHostAddress's integer constructor takes.
QHostAddress toQt(Ipv4Address address) {
    return QHostAddress(address.value());
}

// Works on Qt's native descriptor directly; a socket without one (-1) counts as a failure and
// throws.
void setBroadcast(QUdpSocket& socket, bool on) {
    const int value = on ? 1 : 0;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
        throw SocketException(on ? "Cannot switch broadcast on" : "Cannot switch broadcast off");
    }
}

SocketException bindFailure(const std::string& why, Ipv4Address address) {
    return SocketException(why + " (" + address.toString() + ":" + std::to_string(udpPort) + ")");
}

// Binds `socket` to address:2430 so that the program's own sockets, one per
// local address and one on the any address, share the port. On Linux the
// sharing is SO_REUSEPORT, which the kernel grants only to sockets of the same
// user: with SO_REUSEADDR another account could bind the same address after
// us and take the controllers' unicast replies (a Brond 1's poll reply
// carries its password). The option must be set before the bind, so the
// socket is made here and handed to Qt bound.
void bindSharedPort(QUdpSocket& socket, Ipv4Address address) {
#if defined(__linux__)
    // Non-blocking because Qt's event loop reads it through its notifiers; close-on-exec keeps it
    // out of child processes.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw bindFailure(std::strerror(errno), address);
    }
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(udpPort);
    local.sin_addr.s_addr = htonl(address.value());
    // On either failure the descriptor belongs to no one yet, so it is closed here; errno is saved
    // first because close may overwrite it.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        throw bindFailure(std::strerror(error), address);
    }
    // Qt adopts the descriptor as already bound; when it refuses, the descriptor is still ours to
    // close.
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        ::close(fd);
        throw bindFailure(socket.errorString().toStdString(), address);
    }
#else
    // Off Linux, Qt's own bind with its share and reuse hints stands in for SO_REUSEPORT.
    if (!socket.bind(toQt(address), udpPort,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        throw bindFailure(socket.errorString().toStdString(), address);
    }
#endif
}

}  // namespace

UDPTransceiver::UDPTransceiver(Ipv4Address interfaceAddress)
    : interfaceAddress_(interfaceAddress) {}

UDPTransceiver::~UDPTransceiver() {
    close();
}

// Always starts over: the old socket is closed, and any failure is logged and leaves no socket, so
// the result is false.
bool UDPTransceiver::open() {
    close();
    try {
        auto socket = std::make_unique<QUdpSocket>();
        bindSharedPort(*socket, interfaceAddress_);
        setBroadcast(*socket, true);
        QUdpSocket* raw = socket.get();
        // The socket is the connections' context, so they go away with it; buffered input is
        // gathered before the owner is told.
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [this] {
            onReadable();
            onActivity_();
        });
        QObject::connect(
            raw, &QAbstractSocket::errorOccurred, raw, [this, raw](QAbstractSocket::SocketError) {
                logError(udpTag, "onError", "SocketException: " + raw->errorString().toStdString());
                // Closing deletes the socket: leave its signal first.
                QTimer::singleShot(0, raw, [this] {
                    close();
                    onActivity_();
                });
            });
        outgoing_.clear();
        received_.clear();
        socket_ = std::move(socket);
    } catch (const std::exception& error) {
        logError(udpTag, "Unable to open UDP socket", error);
        // socket_ is set only after every step succeeded, so here it is still null and close only
        // clears the queues.
        close();
    }
    return socket_ != nullptr;
}

void UDPTransceiver::close() {
    if (socket_) {
        try {
            // A failure to switch broadcast off is only logged, so the socket is still closed.
            setBroadcast(*socket_, false);
        } catch (const std::exception& error) {
            logError(udpTag, "Unable to disable multicast receiving", error);
        }
        // Moved out first so socket_ is already null during teardown; disconnect drops the
        // handlers that capture this, and the local owner deletes the socket at the end of the
        // block.
        std::unique_ptr<QUdpSocket> socket = std::move(socket_);
        socket->disconnect();
        socket->close();
    }
    // Datagrams not yet sent and not yet taken are dropped with the link.
    outgoing_.clear();
    received_.clear();
}

void UDPTransceiver::checkOpen(const std::string& operation) {
    if (!socket_) {
        throw SocketException("UDP socket is not open in " + operation);
    }
    // A socket Qt no longer holds bound, or one without a descriptor, is closed before throwing,
    // so later checks throw from the first test.
    if (socket_->state() != QAbstractSocket::BoundState || socket_->socketDescriptor() < 0) {
        close();
        throw SocketException("UDP socket is not open in " + operation);
    }
}

// Without a socket the datagram waits in outgoing_, until an open or close clears that queue.
void UDPTransceiver::send(OutgoingDatagram datagram) {
    outgoing_.push_back(std::move(datagram));
    flush();
}

void UDPTransceiver::flush() {
    while (socket_ && !outgoing_.empty()) {
        const OutgoingDatagram datagram = std::move(outgoing_.front());
        outgoing_.pop_front();
        // A datagram the socket does not take is not retried.
        socket_->writeDatagram(reinterpret_cast<const char*>(datagram.bytes.data()),
                               static_cast<qint64>(datagram.bytes.size()), toQt(datagram.address),
                               datagram.port);
    }
}

void UDPTransceiver::onReadable() {
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray data = datagram.data();
        // Empty datagrams are dropped, so every queued one carries at least one byte.
        if (data.isEmpty()) {
            continue;
        }
        bool ok = false;
        // A sender that is not IPv4 is recorded as address 0.
        const quint32 sender = datagram.senderAddress().toIPv4Address(&ok);
        received_.push_back(ReceivedDatagram{interfaceAddress_, Ipv4Address(ok ? sender : 0U),
                                             Bytes(data.begin(), data.end())});
    }
}

// Datagrams are read only when the socket says they are there: reading one
// outside that signal can leave Qt's read notifier switched off (its signal
// then finds nothing, reads nothing and never switches it back on), and the
// socket would fall silent.
void UDPTransceiver::takeReceived(std::deque<ReceivedDatagram>& into) {
    // Appends in arrival order and leaves this transceiver's queue empty.
    std::move(received_.begin(), received_.end(), std::back_inserter(into));
    received_.clear();
}

// Without a lister the system's list is used and the change watcher lets requests through only
// after a change; with a given lister every request schedules an update.
MultiInterfaceUDPTransceiver::MultiInterfaceUDPTransceiver(InterfacesChanged onInterfacesChanged,
                                                           InterfaceLister lister)
    : onInterfacesChanged_(std::move(onInterfacesChanged)),
      lister_(std::move(lister)),
      updateContext_(std::make_unique<QObject>()) {
    if (!lister_) {
        lister_ = listInterfaceAddresses;
        changes_ = std::make_unique<InterfaceChanges>();
    }
}

MultiInterfaceUDPTransceiver::~MultiInterfaceUDPTransceiver() {
    close();
}

void MultiInterfaceUDPTransceiver::updateInterfaces() {
    // Cleared first, so a request made while this runs schedules another update.
    updatePending_ = false;
    const std::size_t before = transceivers_.size();
    const std::vector<InterfaceAddress> listed = lister_();
    std::vector<Ipv4Address> wanted;
    for (const auto& item : listed) {
        if (std::find(wanted.begin(), wanted.end(), item.address) == wanted.end()) {
            wanted.push_back(item.address);
        }
    }
    // The any address is always added, so there is one socket even when no interface is listed.
    if (std::find(wanted.begin(), wanted.end(), Ipv4Address::any()) == wanted.end()) {
        wanted.push_back(Ipv4Address::any());
    }
    // The type of the first listed entry with that address; the any address and unlisted ones
    // count as other, so they are never skipped as cellular.
    auto kindOf = [&listed](Ipv4Address address) {
        for (const auto& item : listed) {
            if (item.address == address) {
                return item.type;
            }
        }
        return NetworkInterfaceType(NetworkInterfaceType::other);
    };
    auto has = [this](Ipv4Address address) {
        return std::any_of(transceivers_.begin(), transceivers_.end(),
                           [address](const auto& entry) { return entry.first == address; });
    };
    for (Ipv4Address address : wanted) {
        // New transceivers are added without a socket; open() is what gives them one.
        if (has(address) || kindOf(address) == NetworkInterfaceType::cellular) {
            continue;
        }
        logInfo(multiTag, "Adding " + address.toString());
        auto transceiver = std::make_unique<UDPTransceiver>(address);
        transceiver->setActivityListener([this] { onActivity_(); });
        transceivers_.emplace_back(address, std::move(transceiver));
    }
    // A cellular address that is still listed stays in wanted, so any transceiver it already had
    // is kept.
    for (auto it = transceivers_.begin(); it != transceivers_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) != wanted.end()) {
            ++it;
            continue;
        }
        logInfo(multiTag, "Removing " + it->first.toString());
        it->second->close();
        it = transceivers_.erase(it);
    }
    if (transceivers_.size() != before && onInterfacesChanged_) {
        std::vector<Ipv4Address> addresses;
        for (const auto& item : listed) {
            addresses.push_back(item.address);
        }
        onInterfacesChanged_(addresses);
    }
}

void MultiInterfaceUDPTransceiver::requestUpdate() {
    if (updatePending_) {
        return;
    }
    // Each send and poll asks; nothing reported since the last ask means the
    // set is current, and no turn of the loop is spent finding that out.
    if (changes_ && !changes_->changed()) {
        return;
    }
    updatePending_ = true;
    // The timer's context is updateContext_, so it cannot fire after this object is gone.
    QTimer::singleShot(0, updateContext_.get(), [this] {
        if (updatePending_) {
            updateInterfaces();
        }
    });
}

bool MultiInterfaceUDPTransceiver::open() {
    updateInterfaces();
    bool all = true;
    for (auto& [address, transceiver] : transceivers_) {
        if (!transceiver->hasSocket()) {
            // open() is evaluated before &&, so each socketless transceiver is tried even after
            // one has failed.
            all = transceiver->open() && all;
        }
    }
    return all;
}

bool MultiInterfaceUDPTransceiver::isOpen() const {
    // True for an empty set as well.
    return std::all_of(transceivers_.begin(), transceivers_.end(),
                       [](const auto& entry) { return entry.second->hasSocket(); });
}

void MultiInterfaceUDPTransceiver::close() {
    for (auto& [address, transceiver] : transceivers_) {
        transceiver->close();
    }
    // The next open() rebuilds the set from the lister.
    transceivers_.clear();
    received_.clear();
}

void MultiInterfaceUDPTransceiver::sendPacket(Ipv4Address address, std::uint16_t port,
                                              const Bytes& bytes, std::optional<Ipv4Address> via,
                                              bool all) {
    requestUpdate();
    for (std::size_t i = 0; i < transceivers_.size(); ++i) {
        auto& [local, transceiver] = transceivers_[i];
        if (!transceiver->hasSocket()) {
            continue;
        }
        const bool sends = all || (via ? *via == local : i == 0);
        if (!sends) {
            continue;
        }
        // A throw here ends the loop, so the transceivers after this one send nothing.
        transceiver->checkOpen("sendPacket");
        transceiver->send(OutgoingDatagram{address, port, bytes});
    }
}

void MultiInterfaceUDPTransceiver::broadcast(const Bytes& bytes) {
    // One copy goes from every transceiver that holds a socket.
    sendPacket(Ipv4Address::broadcast(), udpPort, bytes, std::nullopt, true);
}

std::optional<ReceivedDatagram> MultiInterfaceUDPTransceiver::pollPacket() {
    requestUpdate();
    // Gathers in transceiver order, then hands out one datagram per call, oldest first.
    for (auto& [local, transceiver] : transceivers_) {
        transceiver->checkOpen("pollPacket");
        transceiver->takeReceived(received_);
    }
    if (received_.empty()) {
        return std::nullopt;
    }
    ReceivedDatagram out = std::move(received_.front());
    received_.pop_front();
    return out;
}

std::vector<Ipv4Address> MultiInterfaceUDPTransceiver::transceiverAddresses() const {
    // In the order the transceivers were added.
    std::vector<Ipv4Address> out;
    for (const auto& entry : transceivers_) {
        out.push_back(entry.first);
    }
    return out;
}

}  // namespace qr
