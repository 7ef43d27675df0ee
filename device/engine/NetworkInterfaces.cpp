#include "device/engine/NetworkInterfaces.hpp"

#include <QNetworkInterface>

namespace qr {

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
                addresses.push_back({Ipv4Address(ip.toIPv4Address()), NetworkInterfaceType::other});
            }
        }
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
