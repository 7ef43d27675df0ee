#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/engine/ActivitySignal.hpp"
#include "device/engine/NetworkInterfaces.hpp"
#include "device/protocol/Bytes.hpp"

class QUdpSocket;
class QObject;

namespace qr {

inline constexpr std::uint16_t udpPort = 2430;

struct OutgoingDatagram {
    Ipv4Address address;
    std::uint16_t port = udpPort;
    Bytes bytes;
};

struct ReceivedDatagram {
    Ipv4Address interfaceAddress;  // the local address of the socket that got it
    Ipv4Address senderAddress;
    Bytes bytes;
};

// One datagram socket on port 2430 bound to one local address, broadcast on.
// Socket events only fill its queue; the engine polls it.
class UDPTransceiver {
public:
    explicit UDPTransceiver(Ipv4Address interfaceAddress);
    ~UDPTransceiver();
    UDPTransceiver(const UDPTransceiver&) = delete;
    UDPTransceiver& operator=(const UDPTransceiver&) = delete;

    bool hasSocket() const { return socket_ != nullptr; }

    // True when a socket is open afterwards.
    bool open();
    void close();
    // Throws SocketException "UDP socket is not open in <operation>" without a
    // socket; a socket the platform closed is closed here and reported alike.
    void checkOpen(const std::string& operation);

    void send(OutgoingDatagram datagram);
    // Moves every received datagram to the end of `into`.
    void takeReceived(std::deque<ReceivedDatagram>& into);

    // Called when datagrams arrived or the socket failed.
    void setActivityListener(std::function<void()> listener) {
        onActivity_.setListener(std::move(listener));
    }

private:
    void onReadable();
    void flush();

    Ipv4Address interfaceAddress_;
    ActivitySignal onActivity_;
    std::unique_ptr<QUdpSocket> socket_;
    std::deque<OutgoingDatagram> outgoing_;
    std::deque<ReceivedDatagram> received_;
};

// Every datagram socket of the engine: one per local IPv4 address plus one on
// 0.0.0.0, all on port 2430. The set follows the machine's addresses; a new
// transceiver stays closed until the engine's re-open check opens it.
class MultiInterfaceUDPTransceiver {
public:
    using InterfacesChanged = std::function<void(const std::vector<Ipv4Address>&)>;
    using InterfaceLister = std::function<std::vector<InterfaceAddress>()>;

    // Without a lister, the machine's interfaces: then an update is asked for
    // only after the system reported a change since the previous one.
    explicit MultiInterfaceUDPTransceiver(InterfacesChanged onInterfacesChanged,
                                          InterfaceLister lister = {});
    ~MultiInterfaceUDPTransceiver();
    MultiInterfaceUDPTransceiver(const MultiInterfaceUDPTransceiver&) = delete;
    MultiInterfaceUDPTransceiver& operator=(const MultiInterfaceUDPTransceiver&) = delete;

    // Brings the set of transceivers in line with the machine's addresses.
    void updateInterfaces();
    // Asks for an update on the next turn of the event loop (at most one is
    // pending); sends and polls use this so they never change the set under
    // their own feet.
    void requestUpdate();

    // Updates the set, then opens every transceiver without a socket; true
    // when every one of them opened.
    bool open();
    // True when every transceiver has a socket (also when there is none yet).
    bool isOpen() const;
    void close();

    // `via` picks the transceiver of that local address; `all` sends on every
    // open one; neither sends on the first transceiver only.
    void sendPacket(Ipv4Address address, std::uint16_t port, const Bytes& bytes,
                    std::optional<Ipv4Address> via = std::nullopt, bool all = false);
    void broadcast(const Bytes& bytes);
    std::optional<ReceivedDatagram> pollPacket();

    std::vector<Ipv4Address> transceiverAddresses() const;

    // Called when any socket received datagrams or failed.
    void setActivityListener(std::function<void()> listener) {
        onActivity_.setListener(std::move(listener));
    }

private:
    InterfacesChanged onInterfacesChanged_;
    ActivitySignal onActivity_;
    InterfaceLister lister_;
    std::unique_ptr<InterfaceChanges> changes_;
    std::vector<std::pair<Ipv4Address, std::unique_ptr<UDPTransceiver>>> transceivers_;
    std::deque<ReceivedDatagram> received_;
    std::unique_ptr<QObject> updateContext_;
    bool updatePending_ = false;
};

}  // namespace qr
