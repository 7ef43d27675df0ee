#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SecretStore.hpp"

namespace qr::test {

// The secret store in memory. Like the real one it answers from the event
// loop, never before the call has returned, and a write or remove takes
// effect when it answers. Destroying the store drops the answers still due.
class MemorySecretStore : public SecretStore {
public:
    std::map<std::string, std::string> values;

    // While set, reads wait for `releaseReads`, as behind a slow or locked
    // keyring; each then answers what was stored when it was asked.
    bool holdReads = false;

    void read(const std::string& key, ReadCallback done) override {
        if (holdReads) {
            heldReads_.push_back([answer = value(key), done = std::move(done)] {
                if (done) {
                    done(answer);
                }
            });
            return;
        }
        QTimer::singleShot(0, &context_, [this, key, done = std::move(done)] {
            if (done) {
                done(value(key));
            }
        });
    }

    std::size_t heldReadCount() const { return heldReads_.size(); }
    // Answers the held reads, in the order they were asked, from the event loop.
    void releaseReads() {
        for (auto& answer : std::exchange(heldReads_, {})) {
            QTimer::singleShot(0, &context_, std::move(answer));
        }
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
    std::vector<std::function<void()>> heldReads_;
};

}  // namespace qr::test
