#include "cloud/CloudSettings.hpp"

#include <QHostAddress>
#include <QUrl>

#include "device/protocol/BuildSettings.hpp"

namespace qr {

CloudSettings CloudSettings::fromBuildSettings() {
    CloudSettings out;
    out.identityServiceAddress = BuildSettings::identityServiceAddress().value_or("");
    out.coreApiAddress = BuildSettings::coreApiAddress().value_or("");
    out.accountDeletionAddress = BuildSettings::accountDeletionAddress().value_or("");
    out.clientIdentifier = BuildSettings::clientIdentifier().value_or("");
    out.clientSecret = BuildSettings::clientSecret().value_or("");
    out.redirectUri = BuildSettings::redirectUri().value_or("");
    return out;
}

bool isAllowedServiceAddress(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = address.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress ip;
    if (!ip.setAddress(host)) {
        return false;
    }
    return ip.isLoopback() || ip.isInSubnet(QHostAddress(QStringLiteral("10.99.0.0")), 16);
}

std::string serviceAddress(std::string_view base, std::string_view path) {
    std::string out(base);
    while (!out.empty() && out.back() == '/') {
        out.pop_back();
    }
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    out.push_back('/');
    out.append(path);
    return out;
}

}  // namespace qr
