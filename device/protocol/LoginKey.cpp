/*
 * Keeps the login key in one process-wide slot guarded by a mutex; set() validates before locking,
 * current() returns a copy under the lock, and loadConfigured() feeds set() from the environment
 * or the settings file.
 */
#include "device/protocol/LoginKey.hpp"

#include <cstdlib>
#include <mutex>

#include "device/protocol/BuildSettings.hpp"

namespace qr {
namespace {

std::mutex& keyMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& keySlot() {
    static std::optional<std::string> key;
    return key;
}

}  // namespace

bool LoginKey::isValid(std::string_view key) {
    if (key.size() != length) {
        return false;
    }
    for (char c : key) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> LoginKey::current() {
    std::lock_guard lock(keyMutex());
    return keySlot();
}

bool LoginKey::set(std::optional<std::string> key) {
    const bool ok = key && isValid(*key);
    std::lock_guard lock(keyMutex());
    keySlot() = ok ? std::move(key) : std::nullopt;
    return ok;
}

bool LoginKey::loadConfigured() {
    // A non-empty variable wins even when malformed: set() then clears the key and the file is not
    // consulted.
    if (const char* env = std::getenv(environmentVariable); env != nullptr && *env != '\0') {
        return set(std::string(env));
    }
    return set(BuildSettings::value("login_key"));
}

}  // namespace qr
