/*
 * Implements TokenStore over a SecureStorage that this store owns; each call hands its key, value
 * and callback straight to that storage, so when callbacks run and how failures come back are up
 * to the storage.
 */
#include "cloud/SecureTokenStore.hpp"

#include "core/SecureStorage.hpp"

namespace qr {

SecureTokenStore::SecureTokenStore() : storage_(std::make_unique<SecureStorage>()) {}

SecureTokenStore::SecureTokenStore(std::string service)
    : storage_(std::make_unique<SecureStorage>(std::move(service))) {}

SecureTokenStore::~SecureTokenStore() = default;

void SecureTokenStore::read(const std::string& key, ReadCallback done) {
    storage_->read(key, std::move(done));
}

void SecureTokenStore::write(const std::string& key, const std::string& value, DoneCallback done) {
    storage_->write(key, value, std::move(done));
}

void SecureTokenStore::remove(const std::string& key, DoneCallback done) {
    storage_->remove(key, std::move(done));
}

}  // namespace qr
