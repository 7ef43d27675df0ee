/*
 * Lists the interfaces that are up and not loopback, with their IPv4 addresses, through Qt. On
 * Linux it also watches a nonblocking route netlink socket, so a caller can skip listing when
 * nothing changed. On other platforms, or when the socket cannot be opened or bound, `changed`
 * answers true on every call and the caller lists each time.
 */
#include "device/engine/NetworkInterfaces.hpp"

#include <QNetworkInterface>

#include <utility>

#if defined(__linux__)
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace qr {

InterfaceChanges::InterfaceChanges() {
#if defined(__linux__)
    // A route netlink socket subscribed to link and IPv4 address changes.
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd_ < 0) {
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // A failed bind closes the socket, so every later `changed` answers true.
        forget();
    }
#endif
}

InterfaceChanges::~InterfaceChanges() {
    forget();
}

bool InterfaceChanges::changed() {
    // Starts true only on the first call; `exchange` marks later calls as asked.
    bool reported = !std::exchange(asked_, true);
#if defined(__linux__)
    if (fd_ < 0) {
        return true;
    }
    char buffer[4096];
    // Drains every queued report in one call, so a burst of changes answers true once rather than
    // across several calls.
    for (;;) {
        const ssize_t length = ::recv(fd_, buffer, sizeof buffer, 0);
        if (length > 0) {
            reported = true;
        } else if (length < 0 && errno == EINTR) {
            continue;
        } else if (length < 0 && errno == ENOBUFS) {
            // More reports than the socket holds: some were dropped.
            reported = true;
        } else if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return reported;
        } else {
            // Any other error closes the socket for good, which falls back to answering true every
            // time.
            forget();
            return true;
        }
    }
#else
    return true;
#endif
}

void InterfaceChanges::forget() {
#if defined(__linux__)
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
    fd_ = -1;
}

InterfacesByName listInterfacesByName() {
    InterfacesByName out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        std::vector<InterfaceAddress> addresses;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol) {
                // Every address is typed `other` here; this listing never sets `cellular`.
                addresses.push_back({Ipv4Address(ip.toIPv4Address()), NetworkInterfaceType::other});
            }
        }
        // Interfaces with no IPv4 address are left out.
        if (!addresses.empty()) {
            out.emplace_back(iface.name().toStdString(), std::move(addresses));
        }
    }
    return out;
}

std::vector<InterfaceAddress> listInterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    for (auto& [name, addresses] : listInterfacesByName()) {
        out.insert(out.end(), addresses.begin(), addresses.end());
    }
    return out;
}

}  // namespace qr
