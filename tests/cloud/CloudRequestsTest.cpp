/*
 * Checks the cloud request builders against fixed settings without any network use: the exact
 * address with every path and query part percent-encoded, the headers, and the form body of each
 * request. Further tests cover which service addresses are allowed, how base addresses and paths
 * join, CloudSettings read from a build settings file, and how response bodies are reduced before
 * they are logged. The settings contain spaces and a query string, so each encoding step is
 * visible in the expected addresses.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cloud/CloudRequests.hpp"
#include "cloud/CloudSettings.hpp"
#include "cloud/HttpClient.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "support/PlainLinks.hpp"

namespace qr {
namespace {

using Headers = std::map<std::string, std::string>;

// The client identifier's space and the redirect address's '?' and '=' force percent-encoding in
// the query. The core address ends in "api/", so request paths are appended beneath it.
CloudSettings settings() {
    CloudSettings s;
    s.identityServiceAddress = "https://id.example.test/";
    s.coreApiAddress = "https://core.example.test/api/";
    s.accountDeletionAddress = "https://account.example.test/";
    s.clientIdentifier = "client 1";
    s.clientSecret = "secret";
    s.redirectUri = "https://app.example.test/cb?x=1";
    return s;
}

// Every scope but the last keeps a ", " suffix, which the sign-out address carries as %2C%20.
TEST(CloudRequests, ScopesKeepTheirCommaSuffixes) {
    EXPECT_EQ(buildScopeList(),
              (std::vector<std::string>{"profile, ", "devices, ", "devices_control, ",
                                        "wrbcloud_workers"}));
}

// The token "tok+/=" is encoded as tok%2B%2F%3D. The scope parameter is repeated once per list
// entry, and the state is passed through as the last parameter. The request has no body, and its
// only header is the client version; it carries no bearer token.
TEST(CloudRequests, SignOutRequestRepeatsTheScopeParameter) {
    const APIRequest r =
        buildSignOutRequest(settings(), "tok+/=", buildScopeList(), "1700000000000123");
    EXPECT_EQ(r.type, RequestType::get);
    EXPECT_EQ(r.address,
              "https://id.example.test/oauth2/token/signout?token=tok%2B%2F%3D&client_id=client%201"
              "&redirect_uri=https%3A%2F%2Fapp.example.test%2Fcb%3Fx%3D1&response_type=code"
              "&scope=profile%2C%20&scope=devices%2C%20&scope=devices_control%2C%20"
              "&scope=wrbcloud_workers&state=1700000000000123");
    EXPECT_EQ(r.headers, (Headers{{"x-client-version", "1.0.0"}}));
    EXPECT_FALSE(r.body.has_value());
}

// Only the user info request also sends the client version header; the other core requests carry
// the bearer header alone. A device id is encoded as one path segment, so "a/b c?" becomes
// a%2Fb%20c%3F and "../x" becomes ..%2Fx. A password request without a password still has a body,
// an empty form, not none.
TEST(CloudRequests, CoreApiRequestsCarryTheBearerToken) {
    struct Case {
        APIRequest request;
        RequestType type;
        std::string address;
        Headers headers;
        std::optional<FormFields> body;
    };
    const CloudSettings s = settings();
    const Headers bearer{{"Authorization", "Bearer T"}};
    const std::vector<Case> cases{
        {buildUserInfoRequest(s, "T"),
         RequestType::get,
         "https://core.example.test/api/V2/",
         {{"Authorization", "Bearer T"}, {"x-client-version", "1.0.0"}},
         std::nullopt},
        {buildCloudControlSummaryRequest(s, "T"), RequestType::get,
         "https://core.example.test/api/V3/CloudControl/brief", bearer, std::nullopt},
        {buildCloudInstanceInfoRequest(s, "T", "dev-1"), RequestType::get,
         "https://core.example.test/api/V2/Devices/dev-1/PLD", bearer, std::nullopt},
        {buildCloudInstanceInfoRequest(s, "T", "a/b c?"), RequestType::get,
         "https://core.example.test/api/V2/Devices/a%2Fb%20c%3F/PLD", bearer, std::nullopt},
        {buildDevicePasswordRequest(s, "T", "dev-1", "a+b&c=d"), RequestType::put,
         "https://core.example.test/api/V2/Devices/dev-1", bearer,
         FormFields{{"password", "a+b&c=d"}}},
        {buildDevicePasswordRequest(s, "T", "../x", std::nullopt), RequestType::put,
         "https://core.example.test/api/V2/Devices/..%2Fx", bearer, FormFields{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request.type, c.type) << c.address;
        EXPECT_EQ(c.request.address, c.address);
        EXPECT_EQ(c.request.headers, c.headers) << c.address;
        EXPECT_EQ(c.request.body, c.body) << c.address;
    }
    EXPECT_EQ(deviceInstanceInfoUrl(s, "u"), "https://core.example.test/api/V2/Devices/u/PLD");
    EXPECT_EQ(deviceUrl(s, "u"), "https://core.example.test/api/V2/Devices/u");
    EXPECT_EQ(bearerHeaderValue("xyz"), "Bearer xyz");
}

// '+', '&' and '=' are encoded, the unreserved characters "~-._" stay as they are, UTF-8 bytes
// become uppercase hex, an empty value still gives "e=", and an empty form gives an empty string.
TEST(CloudRequests, FormComponentsArePercentEncoded) {
    EXPECT_EQ(encodeForm({{"password", "a+b&c=d"}}), "password=a%2Bb%26c%3Dd");
    EXPECT_EQ(encodeForm({{"k y", "x y"}, {"e", ""}, {"u", "\xC3\xA4~-._"}}),
              "k%20y=x%20y&e=&u=%C3%A4~-._");
    EXPECT_EQ(encodeForm({}), "");
}

// https is allowed in any letter case, but only with a host. Plain http is allowed only for the
// loopback hosts and the test server range, and only while a PlainLinksToTestServers object
// exists. ws, wss and ftp are never allowed.
TEST(CloudSettings, OnlyHttpsLeavesTheMachineUnlessATestAllowsPlainLinks) {
    struct Case {
        const char* address;
        bool allowed;            // by the program's rule
        bool allowedWhenTested;  // while plain links to the test servers are allowed
    };
    const std::vector<Case> cases{
        {"https://core.example.test/api/", true, true},
        {"HTTPS://core.example.test", true, true},
        {"http://127.0.0.1:4000/core/", false, true},
        {"http://127.9.9.9/", false, true},
        {"http://localhost:8080/", false, true},
        {"http://[::1]:8080/", false, true},
        {"http://10.99.0.2:3000/", false, true},
        {"http://10.99.255.1/", false, true},
        {"http://10.98.0.1/", false, false},
        {"http://core.example.test/", false, false},
        {"http://203.0.113.7/", false, false},
        {"ws://127.0.0.1/", false, false},
        {"wss://core.example.test/", false, false},
        {"ftp://127.0.0.1/", false, false},
        {"https://", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAllowedServiceAddress(QUrl(QString::fromUtf8(c.address))), c.allowed)
            << c.address;
    }
    // The allowance lasts for this object's lifetime, so the second loop checks the same cases
    // with it in force.
    const test::PlainLinksToTestServers plainLinks;
    for (const Case& c : cases) {
        EXPECT_EQ(isAllowedServiceAddress(QUrl(QString::fromUtf8(c.address))), c.allowedWhenTested)
            << c.address << " (plain links to the test servers allowed)";
    }
}

// Slashes at the joint collapse to exactly one, whether the base has none, one or two and whether
// the path starts with one.
TEST(CloudSettings, ServiceAddressJoinsWithOneSlash) {
    EXPECT_EQ(serviceAddress("https://a.test/", "V2/"), "https://a.test/V2/");
    EXPECT_EQ(serviceAddress("https://a.test", "V2/"), "https://a.test/V2/");
    EXPECT_EQ(serviceAddress("https://a.test/base//", "/oauth2/token"),
              "https://a.test/base/oauth2/token");
}

// Skips when any cloud variable is set in this process, since that variable would override the
// file and change the expected values.
TEST(CloudSettings, ComeFromTheBuildSettings) {
    for (const auto* setting :
         {&CloudBuildSettings::identityServiceAddressSetting,
          &CloudBuildSettings::coreApiAddressSetting,
          &CloudBuildSettings::accountDeletionAddressSetting,
          &CloudBuildSettings::clientIdentifierSetting, &CloudBuildSettings::clientSecretSetting,
          &CloudBuildSettings::redirectUriSetting}) {
        if (std::getenv(setting->environmentVariable) != nullptr) {
            GTEST_SKIP() << setting->environmentVariable << " is set here";
        }
    }
    // The process id in the name keeps test runs in parallel from sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("cloud-settings-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file) << "identity_service_address = https://id.example.test\n"
                           "core_api_address = https://core.example.test/api/\n"
                           "client_identifier = cid\n"
                           "client_secret = sec\n"
                           "redirect_uri = https://app.example.test/cb\n";
    BuildSettings::loadFile(file);
    const CloudSettings s = CloudSettings::fromBuildSettings();
    // Cleared straight after reading, so later tests do not see these values; the CloudSettings
    // copy keeps them.
    BuildSettings::clear();
    std::filesystem::remove(file);

    EXPECT_EQ(s.identityServiceAddress, "https://id.example.test/");
    EXPECT_EQ(s.coreApiAddress, "https://core.example.test/api/");
    // A key missing from the file becomes an empty text here, not none. The identity address gains
    // its closing '/', and the transfer timeout is 30000 ms when the file gives none.
    EXPECT_EQ(s.accountDeletionAddress, "");
    EXPECT_EQ(s.clientIdentifier, "cid");
    EXPECT_EQ(s.clientSecret, "sec");
    EXPECT_EQ(s.redirectUri, "https://app.example.test/cb");
    EXPECT_EQ(s.transferTimeoutMillis, 30000);
}

// A JSON body is rewritten with its object keys sorted. Each value becomes "***" unless its member
// name is on the harmless list: message, title, type, status, error, error_description, msg, or
// code when the code is a number. The check applies at every depth, so nested members are masked
// by their own names, and strings in a top-level list are masked. Inside a harmless value, a
// Bearer token and a long hex-like run are masked. A body that is not a JSON object or list is
// replaced by its byte count, and an empty body stays empty.
TEST(LoggedBodies, OnlyHarmlessFieldsAreShown) {
    struct Case {
        const char* body;
        const char* logged;
    };
    const std::vector<Case> cases{
        {R"({"message":"no","token":"abc"})", R"({"message":"no","token":"***"})"},
        {R"({"data":{"at":"A1","rt":"R1","_id":"I","type":"bearer","exp":3600}})",
         R"({"data":{"_id":"***","at":"***","exp":"***","rt":"***","type":"bearer"}})"},
        {R"({"user":{"password":"p","nested":[{"access_token":"x"}],"n":5}})",
         R"({"user":{"n":"***","nested":[{"access_token":"***"}],"password":"***"}})"},
        {R"({"client_secret":"s","code":"E401","jwt":"eyJhbGciOi"})",
         R"({"client_secret":"***","code":"***","jwt":"***"})"},
        {R"(["eyJhbGciOiJIUzI1NiJ9.x.y", "ok"])", R"(["***","***"])"},
        // An authorization code, nested credentials, a token held in an object.
        {R"({"code":"Zx81-auth-code"})", R"({"code":"***"})"},
        {R"({"credentials":{"access":"acc-Q9","more":{"k":"v"}}})",
         R"({"credentials":{"access":"***","more":{"k":"***"}}})"},
        {R"({"token":{"value":"abc"}})", R"({"token":{"value":"***"}})"},
        // The fields that tell what went wrong stay; a code only as a number.
        {R"({"code":401,"status":"failed","error":"invalid_grant","error_description":"Expired"})",
         R"({"code":401,"error":"invalid_grant","error_description":"Expired","status":"failed"})"},
        {R"({"$metadata":{"status":401,"msg":"Error","date":"2026-01-01"},"data":null,)"
         R"("errors":[{"code":"E_UNAUTHORIZED","statusCode":401,"message":"Not valid"}]})",
         R"({"$metadata":{"date":"***","msg":"Error","status":401},"data":null,)"
         R"("errors":[{"code":"***","message":"Not valid","statusCode":401}]})"},
        {R"({"message":{"detail":"x"},"title":["a",{"b":1}],"type":true})",
         R"({"message":{"detail":"***"},"title":["a",{"b":"***"}],"type":true})"},
        // Even a harmless field loses what looks like a credential.
        {R"({"message":"denied for Bearer tok-LEAK-78","title":"0123456789abcdef0123456789abcdef01"})",
         R"({"message":"denied for Bearer ***","title":"***"})"},
        // Other bodies are not shown at all.
        {"code=Zx81&state=s-42", "[20 bytes, not a JSON object or array]"},
        {"token=abc&x=1&password=p%20q", "[28 bytes, not a JSON object or array]"},
        {"Authorization: Bearer abc.def\r\nnext", "[35 bytes, not a JSON object or array]"},
        {"<html>\n<b>Bad gateway</b>\n</html>", "[33 bytes, not a JSON object or array]"},
        {R"({"token":"abc")", "[14 bytes, not a JSON object or array]"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactedBody(c.body), c.logged) << c.body;
    }
}

// 200 repetitions of "ab " make a body of about 615 bytes, cut to its first 512 plus "...". With a
// limit of 15, the prefix {"message":" takes 12 bytes and "x y" fills the rest. In the last case
// "ab" ends at byte 14 and ä needs two more, which would make 16, so the cut comes before it.
TEST(LoggedBodies, LongBodiesAreCutWithoutSplittingACharacter) {
    std::string words;
    for (int i = 0; i < 200; ++i) {
        words += "ab ";
    }
    const std::string body = R"({"message":")" + words + R"("})";
    EXPECT_EQ(redactedBody(body, 512), body.substr(0, 512) + "...");
    EXPECT_EQ(redactedBody(R"({"message":"x y z w"})", 15), R"({"message":"x y...)");
    EXPECT_EQ(redactedBody("{\"message\":\"ab\xC3\xA4\"}", 15), R"({"message":"ab...)");
}

}  // namespace
}  // namespace qr
