#include "cloud/CloudSettings.hpp"

#include <QUrl>

#include "device/protocol/BuildSettings.hpp"
#include "device/remote/LinkPolicy.hpp"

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
    // Web requests only: the Socket.IO schemes are no service address.
    const QString scheme = address.scheme();
    const bool web = scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    return web && LinkPolicy::allows(address);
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
