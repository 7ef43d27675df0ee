#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qr {

// Secret texts by key: device passwords and the cloud account's tokens.
// Every call returns at once; its callback runs later on the caller's event
// loop, once, and never before the call has returned. Failures are the
// store's to log and come back as none or false.
class SecretStore {
public:
    using ReadCallback = std::function<void(std::optional<std::string> value)>;
    // True when the store did what was asked.
    using DoneCallback = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    // Stores the value under the key, replacing any earlier one.
    virtual void write(const std::string& key, const std::string& value,
                       DoneCallback done = {}) = 0;
    // The stored text, or none when the key was never written or the store
    // failed.
    virtual void read(const std::string& key, ReadCallback done) = 0;
    // Deletes the key; deleting a key that is not there succeeds.
    virtual void remove(const std::string& key, DoneCallback done = {}) = 0;

protected:
    SecretStore() = default;
};

}  // namespace qr
