#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qr {

// The 15-character text that the devices and the program share for signing the
// salted login. It is a setting, never part of the source: taken from the
// environment variable QUILLON_LOGIN_KEY, else from the `login_key` entry of
// the build-settings file (see BuildSettings). Never logged.
class LoginKey {
public:
    static constexpr std::size_t length = 15;
    static constexpr const char* environmentVariable = "QUILLON_LOGIN_KEY";

    // Exactly 15 printable ASCII characters.
    static bool isValid(std::string_view key);

    // The configured key, or none when it is missing or malformed.
    static std::optional<std::string> current();

    // Installs the key explicitly (start-up, tests); an invalid key clears it.
    // Returns whether the key was accepted.
    static bool set(std::optional<std::string> key);

    // Reads the environment variable, else the build settings' `login_key`.
    // Returns whether a valid key is now configured.
    static bool loadConfigured();
};

}  // namespace qr
