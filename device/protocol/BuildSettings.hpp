#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qr {

// Settings fixed for one build of the program (keys shared with the devices,
// service hosts): read once at start from a plain "key = value" file.
// The file is found at $QUILLON_BUILD_SETTINGS, else next to the executable as
// "build-settings.ini". Lines starting with '#' are comments.
//
// None of these values is part of the source: each is unset until a settings
// file or its environment variable gives it. The client secret is a secret:
// never log it.
class BuildSettings {
public:
    static constexpr const char* environmentVariable = "QUILLON_BUILD_SETTINGS";
    static constexpr const char* fileName = "build-settings.ini";

    // Parses the text of a settings file; malformed lines are skipped.
    static std::map<std::string, std::string> parse(std::string_view text);

    // Loads the file for this process; `executableDir` is where the program
    // lives. Safe to call again (tests): the last load wins.
    static void load(const std::filesystem::path& executableDir);
    static void loadFile(const std::filesystem::path& file);
    static void clear();

    static std::optional<std::string> value(std::string_view key);

    // A file key with the environment variable that overrides it.
    struct Setting {
        const char* key;
        const char* environmentVariable;
    };
    static constexpr Setting identityServiceAddressSetting{"identity_service_address",
                                                           "QUILLON_IDENTITY_SERVICE_ADDRESS"};
    static constexpr Setting coreApiAddressSetting{"core_api_address", "QUILLON_CORE_API_ADDRESS"};
    static constexpr Setting accountDeletionAddressSetting{"account_deletion_address",
                                                           "QUILLON_ACCOUNT_DELETION_ADDRESS"};
    static constexpr Setting clientIdentifierSetting{"client_identifier",
                                                     "QUILLON_CLIENT_IDENTIFIER"};
    static constexpr Setting clientSecretSetting{"client_secret", "QUILLON_CLIENT_SECRET"};
    static constexpr Setting redirectUriSetting{"redirect_uri", "QUILLON_REDIRECT_URI"};

    // The environment variable when set and not empty, else the file's value
    // when not empty, else none.
    static std::optional<std::string> configured(const Setting& setting);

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

}  // namespace qr
