#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/SecureStorage.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// The store's jobs report through the event loop, so these suites need an
// application object for their whole run.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "keyring-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// The results of the store's calls, taken by running the event loop until the
// callback has run. The limit only keeps a broken store from hanging the run.
constexpr int storeWaitMillis = 20000;

inline std::optional<std::string> readNow(SecureStorage& storage, const std::string& key) {
    bool called = false;
    std::optional<std::string> result;
    storage.read(key, [&](std::optional<std::string> value) {
        called = true;
        result = std::move(value);
    });
    EXPECT_TRUE(waitUntil([&] { return called; }, storeWaitMillis)) << "read " << key;
    return result;
}

inline bool writeNow(SecureStorage& storage, const std::string& key, const std::string& value) {
    std::optional<bool> result;
    storage.write(key, value, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, storeWaitMillis)) << "write " << key;
    return result.value_or(false);
}

inline bool removeNow(SecureStorage& storage, const std::string& key) {
    std::optional<bool> result;
    storage.remove(key, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, storeWaitMillis)) << "remove " << key;
    return result.value_or(false);
}

}  // namespace qr::test
