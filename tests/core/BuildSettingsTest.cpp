#include "device/protocol/BuildSettings.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qr {
namespace {

using Accessor = std::function<std::optional<std::string>()>;

struct CloudSetting {
    BuildSettings::Setting setting;
    Accessor accessor;
    bool baseAddress;
};

const std::vector<CloudSetting>& cloudSettings() {
    static const std::vector<CloudSetting> all{
        {BuildSettings::identityServiceAddressSetting, &BuildSettings::identityServiceAddress,
         true},
        {BuildSettings::coreApiAddressSetting, &BuildSettings::coreApiAddress, true},
        {BuildSettings::accountDeletionAddressSetting, &BuildSettings::accountDeletionAddress,
         true},
        {BuildSettings::clientIdentifierSetting, &BuildSettings::clientIdentifier, false},
        {BuildSettings::clientSecretSetting, &BuildSettings::clientSecret, false},
        {BuildSettings::redirectUriSetting, &BuildSettings::redirectUri, false},
    };
    return all;
}

class BuildSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(BuildSettings::environmentVariable);
        for (const CloudSetting& s : cloudSettings()) {
            ::unsetenv(s.setting.environmentVariable);
        }
    }
    void TearDown() override {
        SetUp();
        BuildSettings::clear();
    }

    void loadText(const std::string& text) {
        {
            std::ofstream out(std::string(dir.path().toStdString()) + "/" +
                              BuildSettings::fileName);
            out << text;
        }
        BuildSettings::load(dir.path().toStdString());
    }

    QTemporaryDir dir;
};

TEST_F(BuildSettingsTest, CloudSettingsAreUnsetUnlessConfigured) {
    loadText("login_key = FileKey-0123456\n");
    for (const CloudSetting& s : cloudSettings()) {
        SCOPED_TRACE(s.setting.key);
        EXPECT_EQ(s.accessor(), std::nullopt);
    }
    EXPECT_EQ(BuildSettings::value("login_key"), "FileKey-0123456");
}

TEST_F(BuildSettingsTest, FileValuesAndTheirEnvironmentOverrides) {
    loadText(
        "identity_service_address = https://id.test.invalid/\n"
        "core_api_address = https://api.test.invalid/base\n"
        "account_deletion_address = https://account.test.invalid/\n"
        "client_identifier = quillon-desktop\n"
        "client_secret = s3cr3t=with=equals\n"
        "redirect_uri = https://id.test.invalid/callback\n");
    const std::vector<std::string> fromFile{"https://id.test.invalid/",
                                            "https://api.test.invalid/base/",
                                            "https://account.test.invalid/",
                                            "quillon-desktop",
                                            "s3cr3t=with=equals",
                                            "https://id.test.invalid/callback"};
    for (std::size_t i = 0; i < cloudSettings().size(); ++i) {
        const CloudSetting& s = cloudSettings()[i];
        SCOPED_TRACE(s.setting.key);
        EXPECT_EQ(s.accessor(), fromFile[i]);

        // The environment wins when set and not empty; a base address gains
        // its closing '/', other values stay as given.
        ::setenv(s.setting.environmentVariable, "https://override.test.invalid/x", 1);
        EXPECT_EQ(s.accessor(), s.baseAddress ? "https://override.test.invalid/x/"
                                              : "https://override.test.invalid/x");
        ::setenv(s.setting.environmentVariable, "", 1);
        EXPECT_EQ(s.accessor(), fromFile[i]);
        ::unsetenv(s.setting.environmentVariable);
    }
}

TEST_F(BuildSettingsTest, AnEmptyValueInTheFileIsUnset) {
    loadText("client_secret =\nredirect_uri = \n");
    EXPECT_EQ(BuildSettings::clientSecret(), std::nullopt);
    EXPECT_EQ(BuildSettings::redirectUri(), std::nullopt);
}

TEST_F(BuildSettingsTest, EnvironmentAloneConfiguresASetting) {
    BuildSettings::clear();
    ::setenv("QUILLON_CLIENT_IDENTIFIER", "from-env", 1);
    EXPECT_EQ(BuildSettings::clientIdentifier(), "from-env");
}

}  // namespace
}  // namespace qr
