#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/base/Scheduler.hpp"
#include "device/engine/ActivitySignal.hpp"
#include "device/engine/NetworkInterfaces.hpp"
#include "device/engine/TcpOptions.hpp"
#include "device/protocol/Bytes.hpp"

class QObject;
class QTcpSocket;

namespace qr {

class SocketException;

// The one TCP link to the connected local controller. Never blocks: connecting
// completes through a callback, socket events only fill its buffer, and the
// engine polls it.
class TCPTransceiver {
public:
    static constexpr int connectTimeoutMillis = 5000;
    static constexpr int perInterfaceTimeoutMillis = 1000;
    static constexpr int keepAliveIdleSeconds = 5;
    static constexpr int keepAliveIntervalSeconds = 1;
    static constexpr int keepAliveProbeCount = 4;
    // How long a closed link may take to hand over what was queued (a quit
    // message) and have its close acknowledged before it is reset.
    static constexpr int closeFlushMillis = 1000;

    // Called once: with no error when connected, else with the failure.
    using ConnectDone = std::function<void(std::exception_ptr)>;
    using InterfaceLister = std::function<std::vector<InterfaceAddress>()>;

    explicit TCPTransceiver(Scheduler& scheduler = Scheduler::system(),
                            InterfaceLister lister = listInterfaceAddresses);
    ~TCPTransceiver();
    TCPTransceiver(const TCPTransceiver&) = delete;
    TCPTransceiver& operator=(const TCPTransceiver&) = delete;

    // Closes any link, then connects: from `source` with a 5 s time-out; without
    // one, from each local address in turn with 1 s each when there are
    // several, else with one 5 s attempt. When the last link to this address
    // and port ended without the peer closing it, the new one comes from that
    // link's local address and port (any port when that one is taken), with
    // one 5 s attempt: a controller that serves one client at a time may
    // still hold the old link, and only a segment of that same connection
    // makes it let go.
    void connect(Ipv4Address address, std::uint16_t port, std::optional<Ipv4Address> source,
                 ConnectDone done);
    bool isConnected() const;

    void sendData(const Bytes& bytes);
    // All bytes received since the last call, or none.
    std::optional<Bytes> pollRead();
    // Hands what was written to the system and closes; the transceiver is
    // free for a new link at once. The closed link is watched for at most
    // closeFlushMillis: when the peer has not acknowledged the close by then,
    // it is reset like a failed link.
    void close();
    // Ends the link at once after a failure: what the system still holds
    // unsent is discarded and the peer gets a reset. A dead link would
    // otherwise deliver its stale commands whenever it came back.
    void reset();
    // A closed link is still handing over its last bytes.
    bool isFlushing() const { return !closing_.empty(); }

    // Called after socket events (input, connection, loss, a flushed close):
    // the owner's loop has something to look at.
    void setActivityListener(std::function<void()> listener) {
        onActivity_.setListener(std::move(listener));
    }

    // Throws SocketException "TCP socket is not connected in <operation>".
    void checkConnected(const std::string& operation);

    // The socket's descriptor while the link holds it open (tests read its
    // options), else -1.
    int socketDescriptor() const;

private:
    struct Attempt;
    struct Closing;
    struct Endpoint {
        Ipv4Address address;
        std::uint16_t port = 0;
        friend auto operator<=>(const Endpoint&, const Endpoint&) = default;
    };
    void startNextAttempt();
    void finishAttempt(std::unique_ptr<QTcpSocket> socket, std::exception_ptr failure);
    void adopt(std::unique_ptr<QTcpSocket> socket, Endpoint remote);
    void setKeepAliveOptions();
    void onReadable();
    // The link failed: reset, since the peer never heard of its end.
    void failLink(const std::string& what, const SocketException& error);
    // The peer closed or reset the link: it holds nothing of it any more.
    void endByPeer();
    // A link that ended without the peer closing it: the next one to that
    // peer comes from the same local port.
    void rememberUnfinished(const Endpoint& remote, const Endpoint& local);
    void watchClose(std::unique_ptr<QTcpSocket> socket, const Endpoint& remote,
                    const Endpoint& local);
    void finishClose(Closing* closing, bool peerClosed);

    Scheduler& scheduler_;
    InterfaceLister lister_;
    ActivitySignal onActivity_;
    // The local end of every link that ended without the peer's close, by
    // the peer's address and port.
    std::map<Endpoint, Endpoint> unfinished_;
    // The two ends of the current link.
    Endpoint remote_;
    Endpoint local_;

    // Links handed over by close() until their close is acknowledged; owned
    // here so none outlives the transceiver.
    std::vector<std::unique_ptr<Closing>> closing_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<Attempt> attempt_;
    Bytes rxBuffer_;
    std::uint64_t generation_ = 0;
};

}  // namespace qr
