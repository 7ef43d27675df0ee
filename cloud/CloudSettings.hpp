#pragma once

#include <string>
#include <string_view>

class QUrl;

namespace qr {

// Where the cloud account's services live and who the program is to them.
// The values are settings of the build (file or environment), never source;
// tests hand in their own server's addresses.
struct CloudSettings {
    std::string identityServiceAddress;  // base address, request paths follow it
    std::string coreApiAddress;
    std::string accountDeletionAddress;
    std::string clientIdentifier;
    std::string clientSecret;  // a secret: never logged
    std::string redirectUri;
    // A transfer that stalls this long counts as no response. Not a build
    // setting; tests shorten it.
    int transferTimeoutMillis = 30000;

    // The values of BuildSettings; one that is not configured stays empty, so
    // every request built from it is refused before it leaves.
    static CloudSettings fromBuildSettings();
};

// The services are reached over https only (plain http only where
// LinkPolicy allows it, which only tests do).
bool isAllowedServiceAddress(const QUrl& address);

// `base` followed by `path`, with exactly one '/' between them.
std::string serviceAddress(std::string_view base, std::string_view path);

}  // namespace qr
