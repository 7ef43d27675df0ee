/*
 * Lab tests for the UDP and TCP transceivers, run against lab hosts whose peer sockets live on
 * NamespaceThreads. HostUdp and HostTcp create their Qt sockets on those threads and record what
 * they hear under a mutex, and the test thread reads copies of it. ForeignAccount forks a child
 * that takes on another uid and gid and tries to bind the UDP port. The test learns the result
 * through one pipe and ends the child's watch through another. The TCP tests read socket options
 * and local ports straight from the descriptors, and they cut the host link to see how failures,
 * resets and reconnects behave.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "device/engine/SocketException.hpp"
#include "device/engine/TCPTransceiver.hpp"
#include "device/engine/UDPTransceiver.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/NamespaceThread.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using test::LabHost;
using test::NamespaceThread;
using test::waitUntil;

// One datagram as heard by HostUdp: sender address and payload.
struct Heard {
    Ipv4Address from;
    QByteArray data;
};

// A UDP socket on port 2430 inside a lab host that records what it hears and
// can answer.
class HostUdp {
public:
    explicit HostUdp(const LabHost& host) : thread_(host.openNamespace()) {
        // The socket is created, bound and connected on the namespace thread, so its events are
        // delivered there.
        thread_.run([this] {
            socket_ = std::make_unique<QUdpSocket>();
            // ShareAddress lets this socket bind the port alongside other sockets of the same
            // account.
            if (!socket_->bind(QHostAddress::AnyIPv4, udpPort, QUdpSocket::ShareAddress)) {
                throw std::runtime_error("host bind failed");
            }
            QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(), [this] {
                // Each readyRead drains every pending datagram, and the mutex guards `heard_`
                // against the test thread reading it.
                while (socket_->hasPendingDatagrams()) {
                    const QNetworkDatagram d = socket_->receiveDatagram();
                    std::lock_guard lock(mutex_);
                    heard_.push_back({Ipv4Address(d.senderAddress().toIPv4Address()), d.data()});
                }
            });
        });
    }
    ~HostUdp() {
        // The socket is destroyed on the thread that created it.
        thread_.run([this] { socket_.reset(); });
    }
    std::vector<Heard> heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    void sendTo(Ipv4Address to, const QByteArray& data) {
        thread_.run([&] { socket_->writeDatagram(data, QHostAddress(to.value()), udpPort); });
    }

private:
    NamespaceThread thread_;
    std::unique_ptr<QUdpSocket> socket_;
    std::mutex mutex_;
    std::vector<Heard> heard_;
};

TEST(UdpLab, OneAddressGivesTwoTransceiversOnPort2430) {
    // One lab host gives one per-interface transceiver plus an any-address one. The change
    // callback runs once and lists only the interface address, not the any address.
    LabHost host(1);
    test::LogCapture log;
    std::vector<std::vector<Ipv4Address>> changes;
    MultiInterfaceUDPTransceiver udp([&](const auto& list) { changes.push_back(list); });
    // With no transceivers yet, isOpen reports true.
    EXPECT_TRUE(udp.isOpen()) << "no transceiver yet counts as open";
    EXPECT_TRUE(udp.open());
    EXPECT_TRUE(udp.isOpen());
    EXPECT_EQ(udp.transceiverAddresses(),
              (std::vector<Ipv4Address>{host.programAddress(), Ipv4Address::any()}));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"I MultiInterfaceUDPTransceiver : Adding 10.99.1.1",
                                        "I MultiInterfaceUDPTransceiver : Adding 0.0.0.0"}));
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], std::vector<Ipv4Address>{host.programAddress()});
}

TEST(UdpLab, AddressesComingAndGoingAtRunTime) {
    LabHost host(1);
    std::vector<std::vector<Ipv4Address>> changes;
    MultiInterfaceUDPTransceiver udp([&](const auto& list) { changes.push_back(list); });
    ASSERT_TRUE(udp.open());
    changes.clear();
    test::LogCapture log;
    const Ipv4Address extra(10, 99, 1, 50);
    host.addProgramAddress(extra);
    // Polling does not refresh the address list; the list still has two entries until the event
    // loop turns.
    EXPECT_FALSE(udp.pollPacket().has_value());
    // The refresh runs on the next turn of the event loop, never inside the poll.
    EXPECT_EQ(udp.transceiverAddresses().size(), 2U);
    ASSERT_TRUE(waitUntil([&] { return udp.transceiverAddresses().size() == 3; }));
    // The added transceiver is not opened until open() is called again, so isOpen is false
    // meanwhile.
    EXPECT_FALSE(udp.isOpen()) << "the new transceiver waits for the re-open check";
    EXPECT_TRUE(log.contains("I MultiInterfaceUDPTransceiver : Adding 10.99.1.50"));
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0], (std::vector<Ipv4Address>{host.programAddress(), extra}));
    EXPECT_TRUE(udp.open());

    host.removeProgramAddress(extra);
    // A send after the address is removed is part of what this test drives before the list shrinks
    // back to two.
    udp.sendPacket(host.hostAddress(), udpPort, {1});
    ASSERT_TRUE(waitUntil([&] { return udp.transceiverAddresses().size() == 2; }));
    EXPECT_TRUE(log.contains("I MultiInterfaceUDPTransceiver : Removing 10.99.1.50"));
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[1], std::vector<Ipv4Address>{host.programAddress()});
    EXPECT_TRUE(udp.isOpen());
}

TEST(UdpLab, BroadcastReachesTheHostAndItsReplyIsPolled) {
    LabHost host(1);
    HostUdp peer(host);
    MultiInterfaceUDPTransceiver udp({});
    ASSERT_TRUE(udp.open());
    // The broadcast leaves from the program's interface address and is heard by the host.
    udp.broadcast({0x4B, 0x4F});
    ASSERT_TRUE(waitUntil([&] { return !peer.heard().empty(); }));
    EXPECT_EQ(peer.heard()[0].data, QByteArray("\x4B\x4F"));
    EXPECT_EQ(peer.heard()[0].from, host.programAddress());

    peer.sendTo(host.programAddress(), "reply");
    std::optional<ReceivedDatagram> got;
    ASSERT_TRUE(waitUntil([&] {
        // The loop drains every pending datagram and keeps only the host's reply, which must
        // report the interface it came in on.
        while (auto d = udp.pollPacket()) {
            if (d->senderAddress == host.hostAddress()) {
                got = d;
            }
        }
        return got.has_value();
    }));
    EXPECT_EQ(got->interfaceAddress, host.programAddress());
    EXPECT_EQ(got->bytes, (Bytes{'r', 'e', 'p', 'l', 'y'}));
}

TEST(UdpLab, ViaPicksTheSocketOfThatAddress) {
    LabHost first(1);
    LabHost second(2);
    HostUdp peer(first);
    MultiInterfaceUDPTransceiver udp({});
    ASSERT_TRUE(udp.open());
    const auto order = udp.transceiverAddresses();
    ASSERT_EQ(order.size(), 3U);
    ASSERT_EQ(order.back(), Ipv4Address::any());

    // Returns the sender address the peer saw for one datagram, or nullopt if nothing arrives
    // within waitLimitMillis. It also checks that exactly one datagram arrived.
    auto senderOfNext = [&](std::optional<Ipv4Address> via) {
        const std::size_t before = peer.heard().size();
        udp.sendPacket(first.hostAddress(), udpPort, {7}, via);
        if (!waitUntil([&] { return peer.heard().size() > before; }, test::waitLimitMillis)) {
            return std::optional<Ipv4Address>{};
        }
        EXPECT_EQ(peer.heard().size(), before + 1) << "exactly one socket sends";
        return std::optional<Ipv4Address>(peer.heard().back().from);
    };
    EXPECT_EQ(senderOfNext(second.programAddress()), second.programAddress());
    EXPECT_EQ(senderOfNext(Ipv4Address::any()), first.programAddress())
        << "the any-address socket leaves by the route";
    // Without a via address, the first transceiver in order sends.
    EXPECT_EQ(senderOfNext(std::nullopt), order.front());
    EXPECT_EQ(senderOfNext(Ipv4Address(10, 99, 3, 1)), std::nullopt)
        << "a via address without a transceiver sends nothing";
}

TEST(UdpLab, ClosedSocketRefusesSendAndPoll) {
    LabHost host(1);
    UDPTransceiver udp(host.programAddress());
    // A transceiver that was never opened refuses both operations, naming the operation in the
    // message.
    for (const char* operation : {"sendPacket", "pollPacket"}) {
        try {
            udp.checkOpen(operation);
            FAIL();
        } catch (const SocketException& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("UDP socket is not open in ") + operation);
        }
    }
    test::LogCapture log;
    UDPTransceiver foreign(Ipv4Address(10, 200, 0, 1));
    // Opening on an address no interface holds fails with a single logged error instead of
    // throwing.
    EXPECT_FALSE(foreign.open());
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(
        log.lines()[0].rfind("E UDPTransceiver : Unable to open UDP socket SocketException: ", 0),
        0U)
        << log.lines()[0];
}

// A process of another account (uid and gid 65534) that tries to bind port
// 2430 the ways another program could, each on its own socket, and counts the
// datagrams that reach the sockets it got until it is released.
class ForeignAccount {
public:
    struct Attempt {
        Ipv4Address address;
        int option;  // SO_REUSEADDR or SO_REUSEPORT
    };
    // The attempts are copied into a fixed-size array before fork, so the child reads them without
    // touching the vector.
    static constexpr std::size_t maxAttempts = 8;

    // `report_` carries the child's results to the parent and `release_` carries the parent's
    // signal to the child. The constructor blocks until the child has written one int per attempt.
    explicit ForeignAccount(const std::vector<Attempt>& attempts) : count_(attempts.size()) {
        if (count_ > maxAttempts || ::pipe2(report_, O_CLOEXEC) != 0 ||
            ::pipe2(release_, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot set up the foreign account");
        }
        std::array<Attempt, maxAttempts> list{};
        std::copy(attempts.begin(), attempts.end(), list.begin());
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("cannot fork");
        }
        if (pid_ == 0) {
            runChild(list);
        }
        ::close(report_[1]);
        ::close(release_[0]);
        results_.resize(count_);
        readAll(results_.data(), count_ * sizeof(int));
    }

    ~ForeignAccount() {
        // If release() was never called, closing the write end here ends the child's loop, and
        // waitpid then reaps it.
        if (release_[1] >= 0) {
            ::close(release_[1]);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(report_[0]);
    }

    // The errno of each bind, 0 for one that succeeded; -1 when the account
    // could not be taken on.
    const std::vector<int>& bindResults() const { return results_; }

    // Ends the watch: the datagrams that reached the account's sockets.
    int release() {
        // Closing the write end wakes the child's poll on the release pipe. The child then writes
        // its count, which readAll waits for. Later calls return the stored count.
        if (release_[1] >= 0) {
            ::close(release_[1]);
            release_[1] = -1;
            int received = -1;
            readAll(&received, sizeof received);
            received_ = received;
        }
        return received_;
    }

private:
    [[noreturn]] void runChild(const std::array<Attempt, maxAttempts>& list) {
        // Only calls that are safe in the child of a threaded process.
        ::close(report_[0]);
        ::close(release_[1]);
        std::array<int, maxAttempts> results{};
        std::array<pollfd, maxAttempts + 1> watched{};
        std::size_t bound = 0;
        // Groups, then gid, then uid are dropped, and the effective uid is checked. If any step
        // fails, every attempt reports -1 and no socket is opened.
        const bool dropped = ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(65534, 65534, 65534) == 0 &&
                             ::setresuid(65534, 65534, 65534) == 0 && ::geteuid() == 65534;
        for (std::size_t i = 0; i < count_; ++i) {
            if (!dropped) {
                results[i] = -1;
                continue;
            }
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(udpPort);
            local.sin_addr.s_addr = htonl(list[i].address.value());
            // A failure at socket creation, at setting the option or at bind records errno for
            // that attempt. A bound socket joins the poll set.
            if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, list[i].option, &on, sizeof on) != 0 ||
                ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                results[i] = errno;
                continue;
            }
            watched[bound++] = pollfd{fd, POLLIN, 0};
        }
        (void)!::write(report_[1], results.data(), count_ * sizeof(int));
        watched[bound] = pollfd{release_[0], POLLIN, 0};
        int received = 0;
        char buffer[2048];
        for (;;) {
            // The loop stops when poll times out after 60 s, when it fails, or when anything
            // happens on the release pipe. Until then each readable bound socket adds one to the
            // count per datagram it returns.
            if (::poll(watched.data(), bound + 1, 60000) <= 0 || watched[bound].revents != 0) {
                break;
            }
            for (std::size_t i = 0; i < bound; ++i) {
                if ((watched[i].revents & POLLIN) != 0 &&
                    ::recv(watched[i].fd, buffer, sizeof buffer, 0) >= 0) {
                    ++received;
                }
            }
        }
        (void)!::write(report_[1], &received, sizeof received);
        ::_exit(0);
    }

    // Repeats reads until `size` bytes arrive, since a pipe read may return fewer. End of file or
    // an error means the child exited without reporting, which throws.
    void readAll(void* into, std::size_t size) {
        auto* at = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t n = ::read(report_[0], at, size);
            if (n <= 0) {
                throw std::runtime_error("the foreign account did not report");
            }
            at += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    std::size_t count_;
    int report_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    std::vector<int> results_;
    int received_ = -1;
};

// The port is shared among the program's own sockets only: another account
// can neither bind it beside them nor take the controllers' replies.
TEST(UdpLab, AnotherAccountCannotTakeThePort) {
    LabHost host(1);
    HostUdp peer(host);
    MultiInterfaceUDPTransceiver udp({});
    ASSERT_TRUE(udp.open()) << "the per-interface and any-address sockets share the port";
    ASSERT_EQ(udp.transceiverAddresses(),
              (std::vector<Ipv4Address>{host.programAddress(), Ipv4Address::any()}));

    // Each attempt binds the program's interface address or the any address with SO_REUSEADDR or
    // SO_REUSEPORT, four sockets in all.
    ForeignAccount foreign({{host.programAddress(), SO_REUSEADDR},
                            {host.programAddress(), SO_REUSEPORT},
                            {Ipv4Address::any(), SO_REUSEADDR},
                            {Ipv4Address::any(), SO_REUSEPORT}});
    // All four binds fail with EADDRINUSE.
    EXPECT_EQ(foreign.bindResults(),
              (std::vector<int>{EADDRINUSE, EADDRINUSE, EADDRINUSE, EADDRINUSE}));

    peer.sendTo(host.programAddress(), "reply");
    bool got = false;
    EXPECT_TRUE(waitUntil([&] {
        while (auto d = udp.pollPacket()) {
            got = got || (d->senderAddress == host.hostAddress() &&
                          d->interfaceAddress == host.programAddress());
        }
        return got;
    })) << "the reply reaches the program";
    // A count of 0 means none of the foreign sockets received the reply.
    EXPECT_EQ(foreign.release(), 0) << "and nothing reaches the other account";
}

// A TCP listener on port 2431 inside a lab host.
class HostTcp {
public:
    explicit HostTcp(const LabHost& host, bool listen = true) : thread_(host.openNamespace()) {
        // With listen false the host has a namespace thread but no listener, so connections to it
        // are refused.
        if (!listen) {
            return;
        }
        thread_.run([this] {
            server_ = std::make_unique<QTcpServer>();
            if (!server_->listen(QHostAddress::AnyIPv4, 2431)) {
                throw std::runtime_error("host listen failed");
            }
            QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
                // Every accepted connection is recorded: `peer_` holds the last one's address,
                // `received_` joins bytes from all clients, and any client's disconnect sets
                // `closedByProgram_`.
                while (QTcpSocket* client = server_->nextPendingConnection()) {
                    std::lock_guard lock(mutex_);
                    peer_ = Ipv4Address(client->peerAddress().toIPv4Address());
                    peerPorts_.push_back(client->peerPort());
                    clients_.push_back(client);
                    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                        std::lock_guard inner(mutex_);
                        received_ += client->readAll();
                    });
                    QObject::connect(client, &QTcpSocket::disconnected, client, [this] {
                        std::lock_guard inner(mutex_);
                        closedByProgram_ = true;
                    });
                }
            });
        });
    }
    ~HostTcp() {
        thread_.run([this] { server_.reset(); });
    }
    int clients() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(clients_.size());
    }
    QByteArray received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    bool closedByProgram() {
        std::lock_guard lock(mutex_);
        return closedByProgram_;
    }
    Ipv4Address peer() {
        std::lock_guard lock(mutex_);
        return peer_;
    }
    // The program's port of every link, in the order they came.
    std::vector<std::uint16_t> peerPorts() {
        std::lock_guard lock(mutex_);
        return peerPorts_;
    }
    void send(const QByteArray& data) {
        // Writes to the most recently accepted client.
        thread_.run([&] { clients_.back()->write(data); });
    }
    void closeClient() {
        thread_.run([&] { clients_.back()->close(); });
    }

private:
    NamespaceThread thread_;
    std::unique_ptr<QTcpServer> server_;
    std::mutex mutex_;
    std::vector<QTcpSocket*> clients_;
    QByteArray received_;
    bool closedByProgram_ = false;
    Ipv4Address peer_;
    std::vector<std::uint16_t> peerPorts_;
};

struct ConnectResult {
    // `done` is set by the connect callback, and `error` stays empty on success.
    bool done = false;
    std::string error;
};

ConnectResult connectAndWait(TCPTransceiver& tcp, Ipv4Address address,
                             std::optional<Ipv4Address> source = std::nullopt) {
    ConnectResult result;
    // The callback writes into the local `result` by reference, which is why the function waits
    // for `done` before returning. The failure's message is recovered by rethrowing it.
    tcp.connect(address, 2431, source, [&](std::exception_ptr failure) {
        result.done = true;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                result.error = error.what();
            }
        }
    });
    EXPECT_TRUE(waitUntil([&] { return result.done; }));
    return result;
}

// Reads an int socket option, or -1 if getsockopt fails, which is also flagged by EXPECT.
int intOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(::getsockopt(fd, level, name, &value, &length), 0);
    return value;
}

// The local port of a bound socket, converted from network byte order.
std::uint16_t localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return ntohs(address.sin_port);
}

TEST(TcpLab, ConnectsWithKeepAliveOptionsAndExchangesBytes) {
    LabHost host(1);
    HostTcp peer(host);
    TCPTransceiver tcp;
    test::LogCapture log;
    const auto result = connectAndWait(tcp, host.hostAddress());
    ASSERT_EQ(result.error, "");
    EXPECT_TRUE(tcp.isConnected());
    EXPECT_EQ(log.lines().front(), "I TCPTransceiver : Attempting to connect : --> 10.99.1.2:2431");

    const int fd = tcp.socketDescriptor();
    auto option = [fd](int level, int name) { return intOption(fd, level, name); };
    // Keep-alive starts probing after 5 s idle and sends a probe every second, four in all; Nagle
    // is off; and unacknowledged bytes end the link after 5000 ms.
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 5);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 4);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 5000) << "milliseconds";

    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));
    tcp.sendData({'h', 'i'});
    ASSERT_TRUE(waitUntil([&] { return peer.received() == "hi"; }));
    peer.send("abc");
    peer.send("def");
    Bytes got;
    // Each poll returns at most one chunk, and the two host writes may come in one chunk or two,
    // so chunks are collected until all six bytes are there.
    ASSERT_TRUE(waitUntil([&] {
        if (auto chunk = tcp.pollRead()) {
            got.insert(got.end(), chunk->begin(), chunk->end());
        }
        return got.size() == 6;
    }));
    EXPECT_EQ(got, (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    // Once everything has been read, polling returns no chunk rather than an empty one.
    EXPECT_FALSE(tcp.pollRead().has_value());
}

TEST(TcpLab, CloseHandsOverQueuedBytesBeforeTheFin) {
    LabHost host(1);
    HostTcp peer(host);
    TCPTransceiver tcp;
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));
    const Bytes quit = {'T', 'a', 'l', 'v', 'o', '1', '1', 'A', 0x3C, 0, 0, 0, 0, 0};
    // Close comes straight after the send, and the host must still receive all 14 bytes before it
    // sees the disconnect.
    tcp.sendData(quit);
    tcp.close();
    EXPECT_FALSE(tcp.isConnected());
    ASSERT_TRUE(waitUntil([&] { return peer.closedByProgram(); }));
    EXPECT_EQ(peer.received(), QByteArray(reinterpret_cast<const char*>(quit.data()), 14));
}

// The cable is pulled while a command waits for its acknowledgement: the
// system ends the link within the bound and throws the command away, so it
// cannot reach the controller when the cable is back. The failure resets the
// link, and the controller, which never heard of the end, still holds it: the
// next link comes from the same port, whose first segment makes it let go.
TEST(TcpLab, BytesNeverAcknowledgedEndTheLinkAndTheNextComesFromItsPort) {
    LabHost host(1);
    HostTcp peer(host);
    test::LogCapture log;
    TCPTransceiver tcp;
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    const std::uint16_t port = localPort(tcp.socketDescriptor());
    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));

    host.setHostLinkUp(false);
    // The time is taken after the cut, so the measured span covers how long the system waits for
    // an acknowledgement that never comes.
    const auto cut = std::chrono::steady_clock::now();
    tcp.sendData({'o', 'l', 'd'});
    ASSERT_TRUE(waitUntil([&] { return !tcp.isConnected(); })) << "the link is given up";
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - cut);
    // It is at least the 5000 ms TCP_USER_TIMEOUT seen in the options test.
    EXPECT_GE(ended.count(), 5000) << "not before the bound";
    EXPECT_TRUE(log.contains("E TCPTransceiver : onError SocketException: "));
    std::printf("the unacknowledged link ended %lld ms after the cut\n",
                static_cast<long long>(ended.count()));

    host.setHostLinkUp(true);
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 2; }));
    // Both links came from the same local port.
    EXPECT_EQ(peer.peerPorts(), (std::vector<std::uint16_t>{port, port}));
    // A reconnect names the reused source port in its log line.
    EXPECT_TRUE(log.contains("I TCPTransceiver : Attempting to connect : 10.99.1.1:" +
                             std::to_string(port) + " --> 10.99.1.2:2431"));
    tcp.sendData({'n', 'e', 'w'});
    ASSERT_TRUE(waitUntil([&] { return peer.received() == "new"; }))
        << "nothing of the old link, then the new one's bytes";
}

// The system ends a link whose bytes go unacknowledged for 5 s, whether the
// program still uses it or has closed it and watches the close: by the time Qt
// reports the error its engine has closed the descriptor, so nothing may be set
// on that number any more. The controller never heard of the end and still
// holds the link, so the next one comes from its port all the same. The close
// watch's second runs on a clock that stands still: only the system's time-out
// can end it.
TEST(TcpLab, ALinkTheSystemEndsIsLeftAloneAndTheNextComesFromItsPort) {
    struct Case {
        const char* what;
        bool closeFirst;
    };
    for (const Case& c : {Case{"in use", false}, Case{"inside the close watch", true}}) {
        SCOPED_TRACE(c.what);
        LabHost host(1);
        HostTcp peer(host);
        test::LogCapture log;
        test::ManualScheduler time;
        // The close watch runs on this scheduler, which is never advanced, so only the system's
        // time-out can end it.
        TCPTransceiver tcp(time);
        ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
        const std::uint16_t port = localPort(tcp.socketDescriptor());
        ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));

        host.setHostLinkUp(false);
        tcp.sendData({'o', 'l', 'd'});
        if (c.closeFirst) {
            tcp.close();
            // After close, a link with unacknowledged bytes is still flushing rather than gone.
            ASSERT_TRUE(tcp.isFlushing());
        }
        ASSERT_TRUE(waitUntil([&] {
            return c.closeFirst ? !tcp.isFlushing() : !tcp.isConnected();
        })) << "the system gives the link up";
        // A message about discarding unsent data would mean an option was set on the
        // already-closed descriptor.
        EXPECT_FALSE(log.contains("Cannot discard the unsent data"))
            << ::testing::PrintToString(log.lines());

        host.setHostLinkUp(true);
        ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
        ASSERT_TRUE(waitUntil([&] { return peer.clients() == 2; }));
        EXPECT_EQ(peer.peerPorts(), (std::vector<std::uint16_t>{port, port}));
        tcp.sendData({'n', 'e', 'w'});
        ASSERT_TRUE(waitUntil([&] { return peer.received() == "new"; }))
            << "nothing of the old link, then the new one's bytes";
    }
}

// Another thread may open a file the moment Qt's engine has closed the
// descriptor of a failed link, and get its number: the failure's reset must
// not set its options on that file. The test opens its sockets at that very
// moment, when the failure is logged, just before the reset.
TEST(TcpLab, ADescriptorOpenedRightAfterTheErrorKeepsItsOptions) {
    // Sockets opened when the failure is reported, lowest free number first,
    // up to the link's old number.
    std::vector<int> opened;
    LabHost host(1);
    HostTcp peer(host);
    test::LogCapture log;
    TCPTransceiver tcp;
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    const int fd = tcp.socketDescriptor();
    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));

    // At the first onError line, the observer opens sockets until one gets a number at or above
    // the link's old one. Since the lowest free number is handed out, the last socket equals `fd`
    // only if the descriptor was already closed.
    log.setLineObserver([&](const std::string& line) {
        if (!opened.empty() || line.rfind("E TCPTransceiver : onError ", 0) != 0) {
            return;
        }
        for (int other = -1; other < fd;) {
            other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (other < 0) {
                break;
            }
            opened.push_back(other);
        }
    });
    host.setHostLinkUp(false);
    tcp.sendData({'o', 'l', 'd'});
    ASSERT_TRUE(waitUntil([&] { return !tcp.isConnected(); }));
    log.setLineObserver({});
    ASSERT_FALSE(opened.empty()) << ::testing::PrintToString(log.lines());
    ASSERT_EQ(opened.back(), fd) << "the other socket got the link's old number";

    linger kept{-1, -1};
    socklen_t length = sizeof kept;
    // The socket now holding that number must keep SO_LINGER off with a zero time, which shows the
    // link's reset set nothing on it.
    EXPECT_EQ(::getsockopt(fd, SOL_SOCKET, SO_LINGER, &kept, &length), 0);
    EXPECT_EQ(kept.l_onoff, 0) << "the other socket still lingers as the system's default";
    EXPECT_EQ(kept.l_linger, 0);
    for (const int other : opened) {
        ::close(other);
    }
}

// The port of a link that was reset is taken by then: the next link comes
// from any other port rather than failing.
TEST(TcpLab, ATakenPortOfTheLastLinkGivesWayToAnyPort) {
    LabHost host(1);
    HostTcp peer(host);
    test::LogCapture log;
    TCPTransceiver tcp;
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    const std::uint16_t port = localPort(tcp.socketDescriptor());
    // Resetting frees the port, and `taker` binds it at once, so the next connect cannot reuse it.
    tcp.reset();
    QTcpSocket taker;
    ASSERT_TRUE(taker.bind(QHostAddress(host.programAddress().value()), port));

    ASSERT_EQ(connectAndWait(tcp, host.hostAddress()).error, "");
    // The transceiver logs the fallback and connects from another port instead of failing.
    EXPECT_TRUE(log.contains("I TCPTransceiver : Local port " + std::to_string(port) +
                             " is taken: connecting from any port"));
    EXPECT_NE(localPort(tcp.socketDescriptor()), port);
    ASSERT_TRUE(waitUntil([&] { return peer.peerPorts().size() == 2; }));
    EXPECT_NE(peer.peerPorts()[1], port);
}

TEST(TcpLab, RefusedConnectFailsAndLeavesTheLinkClosed) {
    LabHost host(1);
    test::LogCapture log;
    TCPTransceiver tcp;
    // No listener on the host, so the connect callback gets the refusal as its error.
    const auto result = connectAndWait(tcp, host.hostAddress());
    EXPECT_EQ(result.error, "Connection refused");
    EXPECT_FALSE(tcp.isConnected());
    EXPECT_TRUE(log.contains(
        "E TCPTransceiver : Unable to open TCP socket SocketException: Connection refused"));
}

TEST(TcpLab, SeveralInterfacesAreTriedInTurn) {
    LabHost first(1);
    LabHost second(2);
    HostTcp peer(second);
    test::LogCapture log;
    TCPTransceiver tcp;
    // With no source given, the program's interface addresses are tried in turn, and the log shows
    // each attempt's source address.
    ASSERT_EQ(connectAndWait(tcp, second.hostAddress()).error, "");
    EXPECT_TRUE(
        log.contains("I TCPTransceiver : Attempting to connect : 10.99.1.1 --> 10.99.2.2:2431"));
    EXPECT_TRUE(tcp.isConnected());
    tcp.close();

    // Nobody listens on the first host: every attempt fails, then one summary.
    const auto result = connectAndWait(tcp, first.hostAddress());
    // When every attempt fails, one summary error naming the target is reported instead of each
    // attempt's error.
    EXPECT_EQ(result.error, "Unable to open socket to 10.99.1.2:2431");
    EXPECT_TRUE(
        log.contains("I TCPTransceiver : Attempting to connect : 10.99.2.1 --> 10.99.1.2:2431"));
}

TEST(TcpLab, ExplicitSourceAndPeerClose) {
    LabHost host(1);
    HostTcp peer(host);
    const Ipv4Address source(10, 99, 1, 60);
    // An extra program address on the host serves as the explicit source, and the host must see
    // the link come from it.
    host.addProgramAddress(source);
    test::LogCapture log;
    TCPTransceiver tcp;
    ASSERT_EQ(connectAndWait(tcp, host.hostAddress(), source).error, "");
    EXPECT_TRUE(
        log.contains("I TCPTransceiver : Attempting to connect : 10.99.1.60 --> 10.99.1.2:2431"));
    ASSERT_TRUE(waitUntil([&] { return peer.clients() == 1; }));
    EXPECT_EQ(peer.peer(), source);

    // An orderly close by the host leaves the link disconnected. Reading then throws, and no
    // onError line is logged.
    peer.closeClient();
    ASSERT_TRUE(waitUntil([&] { return !tcp.isConnected(); }));
    try {
        (void)tcp.pollRead();
        FAIL() << "a closed link cannot be read";
    } catch (const SocketException& error) {
        EXPECT_STREQ(error.what(), "TCP socket is not connected in pollRead");
    }
    EXPECT_FALSE(log.contains("onError")) << "a peer's orderly close is no error";
}

}  // namespace
}  // namespace qr
