#pragma once

#include <memory>
#include <string>

#include "cloud/TokenStore.hpp"

namespace qr {

class SecureStorage;

// The cloud account's store in the operating system's secret store.
class SecureTokenStore : public TokenStore {
public:
    SecureTokenStore();
    explicit SecureTokenStore(std::string service);
    ~SecureTokenStore() override;

    void read(const std::string& key, ReadCallback done) override;
    void write(const std::string& key, const std::string& value, DoneCallback done) override;
    void remove(const std::string& key, DoneCallback done) override;

private:
    std::unique_ptr<SecureStorage> storage_;
};

}  // namespace qr
