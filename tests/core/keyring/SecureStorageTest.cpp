#include "core/SecureStorage.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "StoreWaits.hpp"
#include "core/AppSettings.hpp"
#include "core/Preferences.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::readNow;
using test::removeNow;
using test::writeNow;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new test::QtApplicationEnvironment);

// Our items in the test keyring; the private keyring holds nothing else.
constexpr const char* service = "Quillon Remote tests";

class SecureStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::underWithKeyring()) {
            GTEST_FAIL() << "run through ctest, which starts each test under with-keyring.sh";
        }
    }

    // What the Secret Service itself holds under QtKeychain's attributes for
    // the key, asked with libsecret's own tool; none when it finds nothing.
    static std::optional<std::string> lookUpWithSecretTool(const std::string& key) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("lookup"), QStringLiteral("user"), QString::fromStdString(key),
                    QStringLiteral("server"), QString::fromLatin1(service)});
        EXPECT_TRUE(tool.waitForFinished(test::storeWaitMillis));
        if (tool.exitCode() != 0) {
            return std::nullopt;
        }
        return tool.readAllStandardOutput().toStdString();
    }

    test::LogCapture log;
    SecureStorage storage{service};
};

TEST_F(SecureStorageTest, WritesReadsOverwritesAndRemovesInTheSecretService) {
    const std::string password = "Pässwort \"=@, ☃";
    EXPECT_TRUE(writeNow(storage, "4711", password));
    EXPECT_EQ(readNow(storage, "4711"), password);
    EXPECT_EQ(lookUpWithSecretTool("4711"), password);

    EXPECT_TRUE(writeNow(storage, "4711", "second"));
    EXPECT_EQ(readNow(storage, "4711"), "second");
    EXPECT_EQ(lookUpWithSecretTool("4711"), "second");

    // Another instance over the same service sees the same items; keys are
    // separate.
    SecureStorage other(service);
    EXPECT_TRUE(writeNow(other, "access_token", "token-1"));
    EXPECT_EQ(readNow(storage, "access_token"), "token-1");
    EXPECT_EQ(readNow(other, "4711"), "second");

    EXPECT_TRUE(removeNow(storage, "4711"));
    EXPECT_EQ(readNow(storage, "4711"), std::nullopt);
    EXPECT_EQ(lookUpWithSecretTool("4711"), std::nullopt);
    EXPECT_EQ(readNow(other, "access_token"), "token-1");

    // The empty text is a value, not an absent one.
    EXPECT_TRUE(writeNow(storage, "uid", ""));
    EXPECT_EQ(readNow(storage, "uid"), "");

    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SecureStorageTest, KeyNeverWrittenReadsAsNoneAndRemovesWithoutALogLine) {
    EXPECT_EQ(readNow(storage, "refresh_token"), std::nullopt);
    EXPECT_TRUE(removeNow(storage, "refresh_token"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SecureStorageTest, ServicesDoNotSeeEachOthersItems) {
    SecureStorage elsewhere("Another program");
    EXPECT_TRUE(writeNow(elsewhere, "4711", "theirs"));
    EXPECT_EQ(readNow(storage, "4711"), std::nullopt);
    EXPECT_EQ(readNow(elsewhere, "4711"), "theirs");
}

TEST_F(SecureStorageTest, CallbacksOfADestroyedStorageNeverRun) {
    bool oldCalled = false;
    {
        SecureStorage gone(service);
        gone.write("4711", "kept", [&](bool) { oldCalled = true; });
        gone.read("4711", [&](std::optional<std::string>) { oldCalled = true; });
    }
    // The store runs its jobs in order, so this one finishes after both.
    EXPECT_EQ(readNow(storage, "4711"), "kept");
    EXPECT_FALSE(oldCalled);
}

TEST_F(SecureStorageTest, PasswordsGoToTheSecureStoreUnderTheSerialOnly) {
    const QString preferencesFile = QDir::homePath() + QStringLiteral("/prefs/preferences.ini");
    const std::string password = "never-in-a-file-7Qz";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        auto settings = AppSettings::load(Preferences(preferencesFile),
                                          std::make_shared<SecureStorage>(service));
        EXPECT_TRUE(settings->setRememberPasswords(true));
        settings->addManualDevice("10.0.0.2", "Desk", 2431, 4711, "Talvo11A");

        std::optional<bool> saved;
        settings->savePassword(4711, password, [&](bool ok) { saved = ok; });
        ASSERT_TRUE(test::waitUntil([&] { return saved.has_value(); }, test::storeWaitMillis));
        EXPECT_TRUE(*saved);

        bool loaded = false;
        std::optional<std::string> read;
        settings->loadPassword(4711, [&](std::optional<std::string> value) {
            loaded = true;
            read = std::move(value);
        });
        ASSERT_TRUE(test::waitUntil([&] { return loaded; }, test::storeWaitMillis));
        EXPECT_EQ(read, password);
        EXPECT_EQ(readNow(storage, "4711"), password);
    }
    test::expectSecretNotPrinted(password, log);

    // Neither the preference file nor any other file outside the keyring's
    // own (encrypted) folder holds the password.
    QFile prefs(preferencesFile);
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_FALSE(prefs.readAll().contains(QByteArray::fromStdString(password)));
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        test::expectNoFileHolds(QString::fromLocal8Bit(std::getenv(variable)), password);
    }
}

}  // namespace
}  // namespace qr
