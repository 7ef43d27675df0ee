#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/SecretStore.hpp"
#include "support/LogCapture.hpp"
#include "support/QtApplication.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// with-keyring.sh gives every test a HOME of its own under a fresh folder; a
// run without it would reach the keyring of whoever runs it.
inline bool underWithKeyring() {
    const char* home = std::getenv("HOME");
    return home != nullptr && std::string(home).find("/qr-keyring.") != std::string::npos;
}

// The results of the store's calls, taken by running the event loop until the
// callback has run. The limit only keeps a broken store from hanging the run.
constexpr int storeWaitMillis = 20000;

inline std::optional<std::string> readNow(SecretStore& storage, const std::string& key) {
    bool called = false;
    std::optional<std::string> result;
    storage.read(key, [&](std::optional<std::string> value) {
        called = true;
        result = std::move(value);
    });
    EXPECT_TRUE(waitUntil([&] { return called; }, storeWaitMillis)) << "read " << key;
    return result;
}

inline bool writeNow(SecretStore& storage, const std::string& key, const std::string& value) {
    std::optional<bool> result;
    storage.write(key, value, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, storeWaitMillis)) << "write " << key;
    return result.value_or(false);
}

inline bool removeNow(SecretStore& storage, const std::string& key) {
    std::optional<bool> result;
    storage.remove(key, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, storeWaitMillis)) << "remove " << key;
    return result.value_or(false);
}

// Fails when the secret shows on the console or in a log line. Standard
// output and standard error must be under gtest's capture since before the
// secret was handed over; this ends both captures.
inline void expectSecretNotPrinted(const std::string& secret, const LogCapture& log) {
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(secret), std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(secret), std::string::npos);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Reads every file below the folder, hidden ones included, and fails for each
// that cannot be read or holds the secret; gives how many files it found.
inline int expectNoFileHolds(const QString& folder, const std::string& secret) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ++count;
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
            continue;
        }
        EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(secret)))
            << file.fileName().toStdString();
    }
    return count;
}

}  // namespace qr::test
