#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/SecretStore.hpp"

class QObject;

namespace qr {

// Texts by key in the operating system's secret store (the Secret Service
// through QtKeychain), for device passwords and the cloud account's tokens.
// Nothing stored here ever reaches a file of ours or a log line; QtKeychain's
// plain-file fallback stays off.
//
// Every operation is asynchronous and never blocks: it starts a store job and
// returns; the callback runs later on the calling thread's event loop, once,
// and never before the call has returned. Failures are logged under the tag
// "SecureStorage" and reported as none or false, so every call completes.
// Destroying the object drops the callbacks of calls still under way.
class SecureStorage : public SecretStore {
public:
    static constexpr std::string_view tag = "SecureStorage";
    // The service attribute of our items in the store; the settings' and the
    // cloud account's instances share it, their keys do not overlap.
    static constexpr const char* defaultService = "Quillon Remote";

    explicit SecureStorage(std::string service = defaultService);
    ~SecureStorage() override;

    // Stores the value under the key, replacing any earlier one in one step
    // (the old value stays when the write fails).
    void write(const std::string& key, const std::string& value, DoneCallback done) override;
    // The stored text, or none when the key was never written (no log line),
    // the store is unreachable or it failed.
    void read(const std::string& key, ReadCallback done) override;
    // Deletes the key; deleting a key that is not there succeeds.
    void remove(const std::string& key, DoneCallback done) override;

private:
    std::string service_;
    // The receiver of the jobs' signals: destroying it with the storage
    // disconnects every pending callback while the jobs finish on their own.
    std::unique_ptr<QObject> context_;
};

}  // namespace qr
