#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qr {

// Where the cloud account keeps its tokens and the signed-in user: texts by
// key, asynchronous. Callbacks run once, later, on the caller's event loop;
// failures are the store's to log and come back as none or false.
class TokenStore {
public:
    using ReadCallback = std::function<void(std::optional<std::string> value)>;
    using DoneCallback = std::function<void(bool ok)>;

    virtual ~TokenStore() = default;

    virtual void read(const std::string& key, ReadCallback done) = 0;
    virtual void write(const std::string& key, const std::string& value, DoneCallback done) = 0;
    virtual void remove(const std::string& key, DoneCallback done) = 0;
};

}  // namespace qr
