#include "core/SecureStorage.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// A machine without a secret service: no session bus to find one on. The
// process drops its bus address, display and desktop before anything in it
// talks to D-Bus, and gets empty folders of its own, so no bus can be found or
// autolaunched and nothing lands in the real home.
class SecureStorageNoServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home_->isValid());
        const std::string root = QFile::encodeName(home_->path()).toStdString();
        const auto folder = [&](const char* name, const char* variable) {
            const std::string path = root + "/" + name;
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
            ::setenv(variable, path.c_str(), 1);
        };
        folder("home", "HOME");
        folder("config", "XDG_CONFIG_HOME");
        folder("data", "XDG_DATA_HOME");
        folder("cache", "XDG_CACHE_HOME");
        folder("runtime", "XDG_RUNTIME_DIR");
        QFile::setPermissions(
            QString::fromStdString(root + "/runtime"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* variable :
             {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
              "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"}) {
            ::unsetenv(variable);
        }
    }
    static void TearDownTestSuite() { home_.reset(); }

    static QString root() { return home_->path(); }

    test::LogCapture log;
    SecureStorage storage{"Quillon Remote tests"};

private:
    static std::unique_ptr<QTemporaryDir> home_;
};

std::unique_ptr<QTemporaryDir> SecureStorageNoServiceTest::home_;

TEST_F(SecureStorageNoServiceTest, ReadIsNoneWithTheMissingPluginLine) {
    EXPECT_EQ(readNow(storage, "4711"), std::nullopt);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0],
              "E SecureStorage : Missing Plugin Exception while getting 4711 from storage ");
}

TEST_F(SecureStorageNoServiceTest, WriteAndRemoveFailWithTheirLines) {
    EXPECT_FALSE(writeNow(storage, "access_token", "token-9Xw"));
    EXPECT_FALSE(removeNow(storage, "access_token"));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].starts_with(
        "E SecureStorage : Error while saving access_token from storage OtherError: "))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with(
        "E SecureStorage : Error while deleting access_token from storage OtherError: "))
        << lines[1];
    EXPECT_EQ(lines[0].find("token-9Xw"), std::string::npos);
}

// QtKeychain could fall back to a plain settings file when it finds no store;
// ours never does, so the secret appears in no file and on no console.
TEST_F(SecureStorageNoServiceTest, FailedPasswordWriteLeavesTheSecretNowhere) {
    const std::string password = "no-fallback-5Kd";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        auto settings = AppSettings::load(
            Preferences(root() + QStringLiteral("/config/quillon-remote/preferences.ini")),
            std::make_shared<SecureStorage>("Quillon Remote tests"));
        settings->setRememberPasswords(true);
        std::optional<bool> saved;
        settings->savePassword(4711, password, [&](bool ok) { saved = ok; });
        ASSERT_TRUE(test::waitUntil([&] { return saved.has_value(); }, test::storeWaitMillis));
        EXPECT_FALSE(*saved);
        EXPECT_EQ(readNow(settings->secureStorage(), "4711"), std::nullopt);
    }
    test::expectSecretNotPrinted(password, log);
    EXPECT_GE(test::expectNoFileHolds(root(), password), 1);  // the preference file
}

}  // namespace
}  // namespace qr
