/*
 * Checks the lab harness. The test process must see only the loopback and the lab interface. A UDP
 * poll sent to the limited broadcast address on port 2430 must reach a socket opened inside a lab
 * host's namespace, and its reply must come back from that host's address.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <memory>

#include "support/Lab.hpp"
#include "support/NamespaceThread.hpp"

namespace qr {
namespace {

using test::LabHost;
using test::NamespaceThread;

// The harness itself: a test that found the machine's interfaces would be
// the one that sends polls to a real network.
TEST(LabNetwork, ProcessSeesOnlyLabInterfaces) {
    std::string why;
    // Fails with the reason that inLabNamespace writes into why.
    ASSERT_TRUE(test::inLabNamespace(&why)) << why;
    LabHost host(1);
    QStringList names;
    for (const auto& iface : QNetworkInterface::allInterfaces()) {
        names << iface.name();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("lo"), QStringLiteral("qrl1")}));
}

TEST(LabNetwork, LimitedBroadcastReachesTheHostAndTheReplyComesBack) {
    LabHost host(1);
    NamespaceThread hostThread(host.openNamespace());
    // Declared outside the closure so the socket outlives the run call; it is created and later
    // destroyed on the host thread.
    std::unique_ptr<QUdpSocket> listener;
    hostThread.run([&] {
        listener = std::make_unique<QUdpSocket>();

        ASSERT_TRUE(listener->bind(QHostAddress::AnyIPv4, 2430, QUdpSocket::ShareAddress));
        QObject::connect(listener.get(), &QUdpSocket::readyRead, listener.get(), [&] {
            while (listener->hasPendingDatagrams()) {
                const QNetworkDatagram d = listener->receiveDatagram();
                // Echoes each datagram, prefixed with "pong:", to the address and port it came
                // from.
                listener->writeDatagram(QByteArray("pong:") + d.data(), d.senderAddress(),
                                        static_cast<quint16>(d.senderPort()));
            }
        });
    });

    QUdpSocket program;
    ASSERT_TRUE(program.bind(QHostAddress::AnyIPv4, 2430, QUdpSocket::ShareAddress));
    ASSERT_EQ(program.writeDatagram("poll", QHostAddress::Broadcast, 2430), 4);

    QByteArray reply;
    QHostAddress from;
    QElapsedTimer timer;
    timer.start();
    // Waits at most 5 seconds, processing events in 20 ms slices between checks for a datagram.
    while (reply.isEmpty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (program.hasPendingDatagrams()) {
            const QNetworkDatagram d = program.receiveDatagram();
            if (d.data() == "poll") {
                continue;  // our own broadcast, looped back to every local socket on the port
            }
            reply = d.data();
            from = d.senderAddress();
        }
    }
    EXPECT_EQ(reply, QByteArray("pong:poll"));
    // The reply must come from the host's lab address.
    EXPECT_EQ(from.toIPv4Address(), host.hostAddress().value());
    hostThread.run([&] { listener.reset(); });
}

}  // namespace
}  // namespace qr
