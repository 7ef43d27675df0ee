#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/protocol/BuildSettings.hpp"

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

    // The values of CloudBuildSettings; one that is not configured stays
    // empty, so every request built from it is refused before it leaves.
    static CloudSettings fromBuildSettings();
};

// The cloud's keys in the build settings, each with the environment variable
// that overrides it (the README lists them). The client secret is a secret:
// never log it.
struct CloudBuildSettings {
    using Setting = BuildSettings::Setting;
    static constexpr Setting identityServiceAddressSetting{"identity_service_address",
                                                           "QUILLON_IDENTITY_SERVICE_ADDRESS"};
    static constexpr Setting coreApiAddressSetting{"core_api_address", "QUILLON_CORE_API_ADDRESS"};
    static constexpr Setting accountDeletionAddressSetting{"account_deletion_address",
                                                           "QUILLON_ACCOUNT_DELETION_ADDRESS"};
    static constexpr Setting clientIdentifierSetting{"client_identifier",
                                                     "QUILLON_CLIENT_IDENTIFIER"};
    static constexpr Setting clientSecretSetting{"client_secret", "QUILLON_CLIENT_SECRET"};
    static constexpr Setting redirectUriSetting{"redirect_uri", "QUILLON_REDIRECT_URI"};

    // The cloud services' base addresses. Request paths are appended to them,
    // so each ends with '/' (added when the configured text lacks it).
    static std::optional<std::string> identityServiceAddress();
    static std::optional<std::string> coreApiAddress();
    static std::optional<std::string> accountDeletionAddress();
    // The OAuth2 client registered with the identity service.
    static std::optional<std::string> clientIdentifier();
    static std::optional<std::string> clientSecret();
    // Where the identity service sends the sign-in window back to; compared
    // as given.
    static std::optional<std::string> redirectUri();
};

// The services are reached over https only (plain http only where
// LinkPolicy allows it, which only tests do).
bool isAllowedServiceAddress(const QUrl& address);

// `base` followed by `path`, with exactly one '/' between them.
std::string serviceAddress(std::string_view base, std::string_view path);

}  // namespace qr
