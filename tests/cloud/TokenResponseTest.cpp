/*
 * Tests how the token service's replies become OAuth parameters, and how an HTTP response becomes
 * credentials or an error. One table of ParseCase rows runs through parseTokenResponse. Each
 * result is compared as compact JSON, or, when a FormatException is thrown, as its errorText. A
 * second table of FailureCase rows goes through credentialsOf into credentialsFromTokenResponse,
 * and each thrown Error is compared by its textForm. Two single tests check that logText masks
 * what a rejected reply held, and which fields accepted credentials carry, including the expiry
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <string>

#include "cloud/OAuthClient.hpp"

namespace qr {
namespace {

// One row of the parsing table. The instantiation's name generator uses name as the gtest
// parameter name, so each name must be unique and made only of letters, digits or underscores.
struct ParseCase {
    std::string name;
    // std::nullopt stands for a reply without a Content-Type header, which the error text reports
    // as "null".
    std::optional<std::string> contentType;
    std::string body;
    std::string outcome;  // the parameters as compact JSON, or the error's text form
};

// Lets gtest print just the case name wherever it shows a parameter.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenReplyParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TokenReplyParsing, MapsTheServiceKeysToOAuthParameters) {
    const ParseCase& c = GetParam();
    std::string outcome;
    try {
        // The parameters come back as a JSON object whose keys QJsonObject keeps sorted. That is
        // why the expected strings list them alphabetically, access_token first.
        outcome = QJsonDocument(parseTokenResponse(c.contentType, c.body))
                      .toJson(QJsonDocument::Compact)
                      .toStdString();
    } catch (const FormatException& e) {
        // Only FormatException is caught; any other exception makes the case fail as an error.
        outcome = errorText(e);
    }
    EXPECT_EQ(outcome, c.outcome);
}

// A reply in the service's envelope: the tokens sit under "data" with short keys that the parser
// renames.
const std::string reply = R"({"data":{"at":"A","rt":"R","type":"bearer","exp":3600}})";
// What reply maps to: at becomes access_token, rt becomes refresh_token, type becomes token_type,
// and exp becomes expires_in, still as a number.
const std::string parameters =
    R"({"access_token":"A","expires_in":3600,"refresh_token":"R","token_type":"bearer"})";

// The media type is matched without regard to case, anything after ';' is ignored, and
// text/javascript is accepted as well. Unknown keys such as "more" are dropped and "_id" becomes
// id_token. A missing or null "data" yields an empty map, while a non-map body or a non-map "data"
// throws.
INSTANTIATE_TEST_SUITE_P(
    Replies, TokenReplyParsing,
    ::testing::Values(
        ParseCase{"Json", "application/json", reply, parameters},
        ParseCase{"JsonWithCharset", "application/json; charset=utf-8", reply, parameters},
        ParseCase{"JavaScript", "text/javascript", reply, parameters},
        ParseCase{"MediaTypeInCapitals", "Application/JSON", reply, parameters},
        ParseCase{"IdToken", "application/json", R"({"data":{"at":"A","_id":"I","more":1}})",
                  R"({"access_token":"A","id_token":"I"})"},
        ParseCase{"PlainText", "text/plain", reply,
                  R"(FormatException: Content-Type was "text/plain", expected "application/json")"},
        ParseCase{"NoContentType", std::nullopt, reply,
                  R"(FormatException: Content-Type was "null", expected "application/json")"},
        ParseCase{"ArrayBody", "application/json", "[1, 2]",
                  R"(FormatException: Parameters must be a map, was "[1,2]")"},
        ParseCase{"TextBody", "application/json", R"("tok")",
                  R"(FormatException: Parameters must be a map, was "tok")"},
        ParseCase{"NoData", "application/json", R"({"at":"A"})", "{}"},
        ParseCase{"DataNull", "application/json", R"({"data":null})", "{}"},
        ParseCase{"DataText", "application/json", R"({"data":"A"})",
                  R"(FormatException: The token reply's "data" must be a map)"},
        ParseCase{"NotJson", "application/json", "{at:",
                  "FormatException: The token reply is not JSON: unterminated object at offset 2"}),
    [](const ::testing::TestParamInfo<ParseCase>& p) { return p.param.name; });

// The plain error text quotes the rejected body, but logText puts stars in its place, so a token
// inside a malformed reply stays out of the log.
TEST(TokenReplyLogging, LogTextHidesWhatTheReplyHeld) {
    try {
        parseTokenResponse("application/json", R"(["at-secret-1"])");
        // Reached only if the array body is accepted.
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.logText(), R"(FormatException: Parameters must be a map, was "***")");
    }
}

// Builds a response with a single Content-Type header, JSON unless told otherwise. The reason
// phrase stays empty, since only the status, header and body are read.
HttpResponse responseOf(int status, std::string body,
                        std::string contentType = "application/json") {
    return HttpResponse{.status = status,
                        .reasonPhrase = {},
                        .headers = {{"Content-Type", std::move(contentType)}},
                        .body = std::move(body)};
}

// Quoted in every HttpException text below.
const std::string endpoint = "https://id.example.test/oauth2/token";
const std::vector<std::string> scopes{"profile, ", "devices"};

OAuthCredentials credentialsOf(const HttpResponse& response) {
    // 1'000'000 is the time in milliseconds from which expires_in is counted, and
    // parseTokenResponse is handed in as the body parser.
    return credentialsFromTokenResponse(response, endpoint, 1'000'000, scopes, " ",
                                        parseTokenResponse);
}

TEST(TokenReplyCredentials, CarryTokensEndpointScopesAndTheGracedExpiry) {
    const OAuthCredentials c = credentialsOf(
        responseOf(200, R"({"data":{"at":"A","rt":"R","_id":"I","type":"Bearer","exp":3600}})"));
    EXPECT_EQ(c.accessToken, "A");
    EXPECT_EQ(c.refreshToken, "R");
    EXPECT_EQ(c.idToken, "I");
    EXPECT_EQ(c.tokenEndpoint, endpoint);
    EXPECT_EQ(c.scopes, scopes);
    // An exp of 3600 seconds is 3'600'000 ms added to 1'000'000, minus 10'000 ms of grace, giving
    // 4'590'000. "Bearer" in capitals was accepted too.
    EXPECT_EQ(c.expirationMillis, 1'000'000 + 3'600'000 - 10'000);
    EXPECT_TRUE(c.canRefresh());

    // Without "exp" no expiry is set, so isExpired is false. Without "rt" there is no refresh
    // token, so canRefresh is false.
    const OAuthCredentials bare =
        credentialsOf(responseOf(200, R"({"data":{"at":"A","type":"bearer"}})", "text/javascript"));
    EXPECT_EQ(bare.refreshToken, std::nullopt);
    EXPECT_EQ(bare.expirationMillis, std::nullopt);
    EXPECT_FALSE(bare.canRefresh());
    EXPECT_FALSE(bare.isExpired());
}

struct FailureCase {
    std::string name;
    HttpResponse response;
    std::string error;  // text form
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenReplyFailures : public ::testing::TestWithParam<FailureCase> {};

// Catching the base Error means the prefix of the text form shows which kind was thrown.
TEST_P(TokenReplyFailures, AreSortedByWhatTheyMeanForTheTokens) {
    const FailureCase& c = GetParam();
    try {
        credentialsOf(c.response);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.textForm(), c.error);
    }
}

// Status 200 with a bad body gives a FormatException. Statuses 400, 401 and 404 are read as
// refusals whose "error" may sit at the top level or inside "data", and they give an
// AuthorizationException. Statuses 502, 429, 408 and 302 give an HttpException naming the
// endpoint, whatever the body holds.
INSTANTIATE_TEST_SUITE_P(
    Replies, TokenReplyFailures,
    ::testing::Values(
        FailureCase{"NoAccessToken", responseOf(200, R"({"data":{"type":"bearer"}})"),
                    R"(FormatException: did not contain required parameter "access_token")"},
        FailureCase{"AccessTokenNumber", responseOf(200, R"({"data":{"at":5,"type":"bearer"}})"),
                    R"(FormatException: parameter "access_token" was not a string)"},
        FailureCase{"NoTokenType", responseOf(200, R"({"data":{"at":"A"}})"),
                    R"(FormatException: did not contain required parameter "token_type")"},
        FailureCase{"OtherTokenType", responseOf(200, R"({"data":{"at":"A","type":"mac"}})"),
                    R"(FormatException: "token_type" must be "bearer", was "mac")"},
        FailureCase{"ExpiryText",
                    responseOf(200, R"({"data":{"at":"A","type":"bearer","exp":"soon"}})"),
                    R"(FormatException: parameter "expires_in" was not an int)"},
        FailureCase{"RefusedGrant", responseOf(400, R"({"error":"invalid_grant"})"),
                    "AuthorizationException: OAuth authorization error (invalid_grant)."},
        FailureCase{"RefusedInTheEnvelope",
                    responseOf(401, R"({"data":{"error":"bad","error_description":"why"}})"),
                    "AuthorizationException: OAuth authorization error (bad): why."},
        FailureCase{"RefusedWithoutError", responseOf(404, "nope", "text/html"),
                    "FormatException: The refusal with status 404 did not contain required "
                    "parameter \"error\""},
        FailureCase{"ServerError", responseOf(502, R"({"error":"x"})"),
                    "HttpException: OAuth request for \"https://id.example.test/oauth2/token\" "
                    "failed with status 502"},
        FailureCase{"RateLimited", responseOf(429, ""),
                    "HttpException: OAuth request for \"https://id.example.test/oauth2/token\" "
                    "failed with status 429"},
        FailureCase{"TimedOutAtTheServer", responseOf(408, ""),
                    "HttpException: OAuth request for \"https://id.example.test/oauth2/token\" "
                    "failed with status 408"},
        FailureCase{"Redirect", responseOf(302, ""),
                    "HttpException: OAuth request for \"https://id.example.test/oauth2/token\" "
                    "failed with status 302"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

}  // namespace
}  // namespace qr
