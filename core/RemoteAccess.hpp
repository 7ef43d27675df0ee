#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qr {

// How a cloud device is reached through its remote agent, as the cloud account
// hands it out for one connection.
struct RemoteAccess {
    bool canBeUsed = false;
    std::string websocketDomain{};
    int websocketPort = 0;
    std::string websocketPath{};
    std::string token{};  // the device link's token: never logged
};

// "wss://" + domain + ":" + port in decimal, or none when the domain is not a
// plain host name (letters, digits and hyphens in dot-separated labels, or a
// dotted IPv4 address) or the port lies outside 1 to 65535. The values come
// from a server, and anything else (a user part, a port, a path, blanks) would
// make the engine connect somewhere the record does not name.
std::optional<std::string> webSocketAddress(std::string_view domain, int port);

// The cloud side of cloud devices, as the application core needs it: the cloud
// account implements it, so that the core knows nothing of the cloud layer.
// Completions run later on the caller's thread; an implementation may drop
// them once it is gone.
class RemoteAccessProvider {
public:
    using AccessCallback = std::function<void(std::optional<RemoteAccess> access)>;
    using PasswordCallback = std::function<void(bool accepted)>;

    virtual ~RemoteAccessProvider() = default;

    // The remote access of the device with this remote id, or none.
    virtual void fetchRemoteAccess(const std::string& remoteId, AccessCallback done) = 0;
    // Stores the device's remote password in the cloud; true once the cloud has
    // accepted it.
    virtual void setDevicePassword(const std::string& remoteId, const std::string& password,
                                   PasswordCallback done) = 0;

protected:
    RemoteAccessProvider() = default;
    RemoteAccessProvider(const RemoteAccessProvider&) = default;
    RemoteAccessProvider& operator=(const RemoteAccessProvider&) = default;
};

}  // namespace qr
