/*
 * Checks that each cloud accessor of CloudBuildSettings reads its key from a build settings file
 * written into a temporary directory, and that the setting's environment variable takes precedence
 * over the file when set and not empty. Each test writes its text with loadText and reads values
 * through the accessor table that cloudSettings returns. The fixture unsets the general settings
 * variable and every cloud variable around each test, and forgets the loaded settings afterwards,
 * so no value carries from one test to the next.
 */
#include "cloud/CloudSettings.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/BuildSettings.hpp"

namespace qr {
namespace {

using Accessor = std::function<std::optional<std::string>()>;

// One row per cloud setting: the record whose key and environment variable the tests use, the
// accessor under test, and whether the value is a base address, which the accessor ends with a
// '/'.
struct CloudSetting {
    BuildSettings::Setting setting;
    Accessor accessor;
    bool baseAddress;
};

// Built once as a function-local static. FileValuesAndTheirEnvironmentOverrides indexes this table
// in step with its own list of expected values, so the row order must match that list.
const std::vector<CloudSetting>& cloudSettings() {
    static const std::vector<CloudSetting> all{
        {CloudBuildSettings::identityServiceAddressSetting,
         &CloudBuildSettings::identityServiceAddress, true},
        {CloudBuildSettings::coreApiAddressSetting, &CloudBuildSettings::coreApiAddress, true},
        {CloudBuildSettings::accountDeletionAddressSetting,
         &CloudBuildSettings::accountDeletionAddress, true},
        {CloudBuildSettings::clientIdentifierSetting, &CloudBuildSettings::clientIdentifier, false},
        {CloudBuildSettings::clientSecretSetting, &CloudBuildSettings::clientSecret, false},
        {CloudBuildSettings::redirectUriSetting, &CloudBuildSettings::redirectUri, false},
    };
    return all;
}

class CloudBuildSettingsTest : public ::testing::Test {
protected:
    // SetUp does not forget loaded settings; a clean start depends on the previous test's TearDown
    // having cleared them.
    void SetUp() override {
        ::unsetenv(BuildSettings::environmentVariable);
        for (const CloudSetting& s : cloudSettings()) {
            ::unsetenv(s.setting.environmentVariable);
        }
    }
    // Unsets the same variables again and then clears the loaded settings, so an override or a
    // file loaded by one test is gone before the next.
    void TearDown() override {
        SetUp();
        BuildSettings::clear();
    }

    void loadText(const std::string& text) {
        {
            // The inner block closes the stream, which flushes the text to disk before load reads
            // the directory.
            std::ofstream out(std::string(dir.path().toStdString()) + "/" +
                              BuildSettings::fileName);
            out << text;
        }
        BuildSettings::load(dir.path().toStdString());
    }

    // The directory and the file written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
};

// The file holds only a non-cloud key, so every cloud accessor must give none, while that key is
// still read; this shows the file did load.
TEST_F(CloudBuildSettingsTest, CloudSettingsAreUnsetUnlessConfigured) {
    loadText("login_key = FileKey-0123456\n");
    for (const CloudSetting& s : cloudSettings()) {
        SCOPED_TRACE(s.setting.key);
        EXPECT_EQ(s.accessor(), std::nullopt);
    }
    EXPECT_EQ(BuildSettings::value("login_key"), "FileKey-0123456");
}

TEST_F(CloudBuildSettingsTest, FileValuesAndTheirEnvironmentOverrides) {
    loadText(
        "identity_service_address = https://id.test.invalid/\n"
        "core_api_address = https://api.test.invalid/base\n"
        "account_deletion_address = https://account.test.invalid/\n"
        "client_identifier = quillon-desktop\n"
        "client_secret = s3cr3t=with=equals\n"
        "redirect_uri = https://id.test.invalid/callback\n");
    // Expected values in table order. The core API address gains its closing '/', and the other
    // base addresses keep the one they already have. The client secret keeps every '=' after the
    // first, so only the first '=' on a line separates the key from its value.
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
        // An override on a base address gains the closing '/' just as a file value does; other
        // settings return it unchanged.
        EXPECT_EQ(s.accessor(), s.baseAddress ? "https://override.test.invalid/x/"
                                              : "https://override.test.invalid/x");
        ::setenv(s.setting.environmentVariable, "", 1);
        // An empty variable counts as unset, so the file value shows through again.
        EXPECT_EQ(s.accessor(), fromFile[i]);
        ::unsetenv(s.setting.environmentVariable);
    }
}

// A value that is nothing or only a space after the '=' reads as unset, not as an empty text.
TEST_F(CloudBuildSettingsTest, AnEmptyValueInTheFileIsUnset) {
    loadText("client_secret =\nredirect_uri = \n");
    EXPECT_EQ(CloudBuildSettings::clientSecret(), std::nullopt);
    EXPECT_EQ(CloudBuildSettings::redirectUri(), std::nullopt);
}

TEST_F(CloudBuildSettingsTest, EnvironmentAloneConfiguresASetting) {
    // Nothing is loaded, so the variable, given here by its literal name, is the only source of
    // the client identifier.
    BuildSettings::clear();
    ::setenv("QUILLON_CLIENT_IDENTIFIER", "from-env", 1);
    EXPECT_EQ(CloudBuildSettings::clientIdentifier(), "from-env");
}

}  // namespace
}  // namespace qr
