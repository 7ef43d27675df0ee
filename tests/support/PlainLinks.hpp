#pragma once

#include <QHostAddress>
#include <QString>

#include "device/remote/LinkPolicy.hpp"

namespace qr::test {

// Where the test servers listen without encryption: loopback and the lab
// network's hosts (10.99.0.0/16).
inline bool isTestServerHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    if (!address.setAddress(host)) {
        return false;
    }
    return address.isLoopback() ||
           address.isInSubnet(QHostAddress(QStringLiteral("10.99.0.0")), 16);
}

// While one lives, plain http and ws links to the test servers' hosts are
// allowed; the program's own rule refuses them.
class PlainLinksToTestServers {
private:
    LinkPolicy::PlainLinkAllowance allowance_{isTestServerHost};
};

}  // namespace qr::test
