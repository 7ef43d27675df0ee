/*
 * Checks TcpAuthenticateTXMessage, whose frame is an 82-byte signed part followed by a 32-byte
 * HMAC-SHA256 digest of it. Without a valid key, the frame is the 82 bytes alone, and one error
 * line is logged that never contains the password. The message's text form shows only its class
 * and op code. LoginKey takes its key from an environment variable or from BuildSettings. The last
 * test changes both and then clears them again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"
#include "device/protocol/TXMessage.hpp"
#include "support/Hex.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::toHex;
using test::zeros;

// Test-only key; the devices' real key is never in the source.
const std::string kTestKey = "TestKey-0123456";
constexpr std::int64_t kSaltReplyId = 0x0102030405060708;

// Returns n bytes counting up from first, so salt(0xA0, 16) gives A0 through AF. Values past FF
// wrap through the uint8_t cast.
Bytes salt(std::uint8_t first, std::size_t n) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

// Builds the 82 bytes that the digest covers: 8 name bytes, 10 fixed bytes, 6 for "remote", 26
// zeros and the 32-byte salt block. Adding the 32 digest bytes gives the 114 checked below.
Bytes signedPart(const Bytes& saltBlock) {
    return ascii("Talvo11A") + hex("48 00 08 07 06 05 04 03 02 01") + ascii("remote") + zeros(26) +
           saltBlock;
}

// Expected digests computed with: openssl dgst -sha256 -mac HMAC -macopt hexkey:<key+password>
TEST(LoginSignature, HmacOverTheFirst82Bytes) {
    struct Case {
        const char* name;
        Bytes salt;
        std::optional<std::string> password;
        Bytes saltBlock;
        Bytes digest;
    };
    // Salts shorter than 32 bytes are padded with zeros and longer ones are cut to their first 32.
    // An empty password signs the same as no password.
    const Case cases[] = {
        {"short salt padded, with password", salt(0xA0, 16), "pw", salt(0xA0, 16) + zeros(16),
         hex("c2b8b64c95da2447f9126332b6aa98e3a1484b2a4bd7c5a8556d79f0344bd7b7")},
        {"no password", salt(0xA0, 16), std::nullopt, salt(0xA0, 16) + zeros(16),
         hex("0464daeb5a7e75b2016ca01070ede8a3fdb32f61b85647ec9594e6c99f88b034")},
        {"empty password equals none", salt(0xA0, 16), "", salt(0xA0, 16) + zeros(16),
         hex("0464daeb5a7e75b2016ca01070ede8a3fdb32f61b85647ec9594e6c99f88b034")},
        {"long salt cut to 32", salt(0xA0, 40), std::nullopt, salt(0xA0, 32),
         hex("41027a0adcdad538ee707870bde93672c596543b7a45b66e10e31ba42c6de90a")},
    };
    for (const auto& c : cases) {
        const TcpAuthenticateTXMessage login(DeviceIdentifier::talvo11A, c.salt, c.password,
                                             kSaltReplyId, kTestKey);
        EXPECT_TRUE(login.canSign());
        EXPECT_EQ(login.messageId(), kSaltReplyId);
        const Bytes frame = login.encode();
        EXPECT_EQ(frame.size(), 114U) << c.name;
        EXPECT_EQ(toHex(frame), toHex(signedPart(c.saltBlock) + c.digest)) << c.name;
    }
}

TEST(LoginSignature, NoValidKeyMeansNoSignatureAndAnErrorLine) {
    // Rejected keys: none, too short, the length of kTestKey but ending in a control byte, and one
    // character longer than kTestKey.
    for (const std::optional<std::string>& key :
         {std::optional<std::string>{}, std::optional<std::string>{"short"},
          std::optional<std::string>{std::string("TestKey-012345\x01", 15)},
          std::optional<std::string>{"TestKey-01234567"}}) {
        test::LogCapture capture;
        const TcpAuthenticateTXMessage login(DeviceIdentifier::talvo11A, salt(0xA0, 16), "secret",
                                             kSaltReplyId, key);
        EXPECT_FALSE(login.canSign());
        const Bytes frame = login.encode();
        // Without a key, the frame stops after the signed part and no digest is appended.
        EXPECT_EQ(frame, signedPart(salt(0xA0, 16) + zeros(16)));
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1U);
        // rfind from position 0 is a prefix test, so whatever follows the fixed text is left
        // unchecked.
        EXPECT_EQ(lines[0].rfind("E TcpAuthenticateTXMessage : Cannot sign the login message "
                                 "LoginKeyError: No valid login key is configured",
                                 0),
                  0U)
            << lines[0];
        EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    }
}

TEST(LoginSignature, TextFormHidesKeyAndPassword) {
    const TcpAuthenticateTXMessage login(DeviceIdentifier::talvo11A, salt(0xA0, 16), "hunter2",
                                         kSaltReplyId, kTestKey);
    EXPECT_EQ(login.text(), "TcpAuthenticateTXMessage(OpCode.tcpAuthenticate)");
}

TEST(LoginKeySetting, FromEnvironmentOrBuildSettings) {
    // The process id keeps this settings directory apart from those of other runs.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qr-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / BuildSettings::fileName);
        // The file mixes a comment, a key line padded with spaces, a line without '=' and a line
        // with an empty name. Only the trimmed key is expected to come out.
        out << "# comment\n  login_key = FileKey-0123456 \nbroken line\n=x\n";
    }
    ::unsetenv(LoginKey::environmentVariable);
    ::unsetenv(BuildSettings::environmentVariable);
    // With both variables unset above, the loaded file is the key's only source.
    BuildSettings::load(dir);
    EXPECT_TRUE(LoginKey::loadConfigured());
    EXPECT_EQ(LoginKey::current(), "FileKey-0123456");

    // The default login message picks the configured key.
    const TcpAuthenticateTXMessage login(DeviceIdentifier::talvo11A, {}, std::nullopt, 1);
    EXPECT_TRUE(login.canSign());

    ::setenv(LoginKey::environmentVariable, kTestKey.c_str(), 1);
    // The environment variable takes precedence over the file's key.
    EXPECT_TRUE(LoginKey::loadConfigured());
    EXPECT_EQ(LoginKey::current(), kTestKey);

    ::setenv(LoginKey::environmentVariable, "too-short", 1);
    // An invalid variable does not fall back to the file: loading fails and no key is current.
    EXPECT_FALSE(LoginKey::loadConfigured());
    EXPECT_FALSE(LoginKey::current());
    ::unsetenv(LoginKey::environmentVariable);

    BuildSettings::clear();
    EXPECT_FALSE(LoginKey::loadConfigured());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qr
