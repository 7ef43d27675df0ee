#pragma once

#include <QObject>
#include <QTimer>

#include <map>
#include <optional>
#include <string>

#include "core/SecretStore.hpp"

namespace qr::test {

// The secret store in memory. Like the real one it answers from the event
// loop, never before the call has returned, and a write or remove takes
// effect when it answers. Destroying the store drops the answers still due.
class MemorySecretStore : public SecretStore {
public:
    std::map<std::string, std::string> values;

    void read(const std::string& key, ReadCallback done) override {
        QTimer::singleShot(0, &context_, [this, key, done = std::move(done)] {
            if (done) {
                done(value(key));
            }
        });
    }

    void write(const std::string& key, const std::string& value, DoneCallback done) override {
        QTimer::singleShot(0, &context_, [this, key, value, done = std::move(done)] {
            values[key] = value;
            if (done) {
                done(true);
            }
        });
    }

    void remove(const std::string& key, DoneCallback done) override {
        QTimer::singleShot(0, &context_, [this, key, done = std::move(done)] {
            values.erase(key);
            if (done) {
                done(true);
            }
        });
    }

    std::optional<std::string> value(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }

private:
    QObject context_;
};

}  // namespace qr::test
