/*
 * Fills CloudSettings from the build settings and gives the address helpers for the requests. The
 * base-address getters make sure each configured address ends in '/'. serviceAddress then joins a
 * base and a path with exactly one slash. isAllowedServiceAddress accepts only web schemes that
 * LinkPolicy also allows.
 */
#include "cloud/CloudSettings.hpp"

#include <QUrl>

#include "device/remote/LinkPolicy.hpp"

namespace qr {

CloudSettings CloudSettings::fromBuildSettings() {
    CloudSettings out;
    out.identityServiceAddress = CloudBuildSettings::identityServiceAddress().value_or("");
    out.coreApiAddress = CloudBuildSettings::coreApiAddress().value_or("");
    out.accountDeletionAddress = CloudBuildSettings::accountDeletionAddress().value_or("");
    out.clientIdentifier = CloudBuildSettings::clientIdentifier().value_or("");
    out.clientSecret = CloudBuildSettings::clientSecret().value_or("");
    out.redirectUri = CloudBuildSettings::redirectUri().value_or("");
    return out;
}

namespace {

std::optional<std::string> baseAddress(const BuildSettings::Setting& setting) {
    std::optional<std::string> address = BuildSettings::configured(setting);
    if (address && address->back() != '/') {
        address->push_back('/');
    }
    return address;
}

}  // namespace

std::optional<std::string> CloudBuildSettings::identityServiceAddress() {
    return baseAddress(identityServiceAddressSetting);
}

std::optional<std::string> CloudBuildSettings::coreApiAddress() {
    return baseAddress(coreApiAddressSetting);
}

std::optional<std::string> CloudBuildSettings::accountDeletionAddress() {
    return baseAddress(accountDeletionAddressSetting);
}

std::optional<std::string> CloudBuildSettings::clientIdentifier() {
    return BuildSettings::configured(clientIdentifierSetting);
}

std::optional<std::string> CloudBuildSettings::clientSecret() {
    return BuildSettings::configured(clientSecretSetting);
}

std::optional<std::string> CloudBuildSettings::redirectUri() {
    return BuildSettings::configured(redirectUriSetting);
}

bool isAllowedServiceAddress(const QUrl& address) {
    // Web requests only: the Socket.IO schemes are no service address.
    const QString scheme = address.scheme();
    // The scheme is compared without regard to case, so "HTTPS" passes as well; any other scheme
    // is refused before LinkPolicy is asked.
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
