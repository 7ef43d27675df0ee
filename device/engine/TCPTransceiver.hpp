#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/base/Scheduler.hpp"
#include "device/engine/ActivitySignal.hpp"
#include "device/engine/NetworkInterfaces.hpp"
#include "device/protocol/Bytes.hpp"

class QObject;
class QTcpSocket;

namespace qr {

// Turns on the system's keep-alive probes of a TCP socket: after `idleSeconds`
// of silence, every `intervalSeconds`, `probeCount` of them. False when the
// system refuses one of the options.
bool setTcpKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probeCount);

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
    // message) before it is aborted.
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
    // several, else with one 5 s attempt.
    void connect(Ipv4Address address, std::uint16_t port, std::optional<Ipv4Address> source,
                 ConnectDone done);
    bool isConnected() const;

    void sendData(const Bytes& bytes);
    // All bytes received since the last call, or none.
    std::optional<Bytes> pollRead();
    // Hands what was written to the system, for at most closeFlushMillis,
    // then closes; the transceiver is free for a new link at once.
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

    // The socket's descriptor while connected (tests read its options), else -1.
    int socketDescriptor() const;

private:
    struct Attempt;
    struct Closing;
    void startNextAttempt();
    void finishAttempt(std::unique_ptr<QTcpSocket> socket, std::exception_ptr failure);
    void adopt(std::unique_ptr<QTcpSocket> socket);
    void setKeepAliveOptions();
    void onReadable();
    void dropClosing(QTcpSocket* socket);

    Scheduler& scheduler_;
    InterfaceLister lister_;
    ActivitySignal onActivity_;
    // Links handed over by close() until their last bytes are out; owned here
    // so none outlives the transceiver.
    std::vector<std::unique_ptr<Closing>> closing_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<Attempt> attempt_;
    Bytes rxBuffer_;
    std::uint64_t generation_ = 0;
};

}  // namespace qr
