/*
 * Tests how the agent refreshes OAuth tokens when a call meets an access token that the server
 * refuses or whose stored expiry has passed. Each test signs in through the CloudServerTest
 * fixture, sends a summary request through call, and checks several things: the refresh request
 * the server recorded, the stored tokens, the reported results and access states, and the order of
 * routes. The parameterised cases script one refresh reply each and decide whether the agent signs
 * out or keeps its tokens. ping runs before routes are checked so that any earlier request has
 * already reached the server.
 */
#include <gtest/gtest.h>

#include "device/base/WallClock.hpp"
#include "support/CloudTestSupport.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

using TokenRefresh = CloudServerTest;

TEST_F(TokenRefresh, RefreshFormGoesToTheRefreshAddressInTheServicesOrder) {
    // expiredAtServer makes the server refuse the seeded access token, so the summary call gets a
    // 401 and sets off one refresh.
    signIn(/*expiredAtServer=*/true);

    ASSERT_TRUE(call(buildCloudControlSummaryRequest(agent->settings(), seedAccess)));

    const auto refreshes = server.requests("refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    const QJsonObject& r = refreshes[0];
    EXPECT_EQ(text(r.value(QLatin1String("method"))), "POST");
    EXPECT_EQ(text(r.value(QLatin1String("path"))), "/identity/oauth2/token/refresh");
    EXPECT_EQ(
        text(r.value(QLatin1String("headers")).toObject().value(QLatin1String("content-type"))),
        "application/x-www-form-urlencoded");
    // The client's credentials travel in the form, never in an authorization header.
    EXPECT_FALSE(
        r.value(QLatin1String("headers")).toObject().contains(QLatin1String("authorization")));
    // The pairs are compared in order, so the fields must be sent in exactly this sequence;
    // grant_type stays authorization_code even for a refresh.
    EXPECT_EQ(pairsOf(r.value(QLatin1String("form"))),
              (Pairs{{"grant_type", "authorization_code"},
                     {"refresh_token", seedRefresh},
                     {"scope", "profile,  devices,  devices_control,  wrbcloud_workers"},
                     {"client_id", "quillon-test-client"},
                     {"client_secret", "client-secret-Qx7-test"},
                     {"redirect_uri", "http://127.0.0.1:1/signed-in"}}));
    // The raw body shows the encoding: a comma becomes %2C, a space %20, a colon %3A and a slash
    // %2F.
    EXPECT_EQ(text(r.value(QLatin1String("body"))),
              std::string("grant_type=authorization_code&refresh_token=") + seedRefresh +
                  "&scope=profile%2C%20%20devices%2C%20%20devices_control%2C%20%20wrbcloud_workers"
                  "&client_id=quillon-test-client&client_secret=client-secret-Qx7-test"
                  "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fsigned-in");
    EXPECT_EQ(r.value(QLatin1String("problems")).toArray().size(), 0);
}

TEST_F(TokenRefresh, ReplyWithoutRefreshTokenKeepsTheOldOne) {
    // omitRt makes the token reply leave out the refresh token.
    server.tokenReply(R"({"omitRt":true})");
    signIn(/*expiredAtServer=*/true);

    ASSERT_TRUE(call(buildCloudControlSummaryRequest(agent->settings(), seedAccess)));
    const std::string first = lastIssuedAccessToken();
    // The store is written after the call completes, so the test waits until the new access token
    // appears there.
    ASSERT_TRUE(waitUntil([&] { return store->value("access_token") == first; }));
    EXPECT_EQ(store->value("refresh_token"), seedRefresh);
    EXPECT_EQ(agent->client()->credentials().refreshToken, seedRefresh);

    // The next refresh still sends the refresh token of the sign-in.
    server.expire(first);
    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), first));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    const auto refreshes = server.requests("refresh");
    ASSERT_EQ(refreshes.size(), 2u);
    // Index 1 is the refresh_token field, because the form keeps its field order.
    EXPECT_EQ(pairsOf(refreshes[1].value(QLatin1String("form")))[1],
              (std::pair<std::string, std::string>{"refresh_token", seedRefresh}));
    EXPECT_EQ(refreshes[1].value(QLatin1String("status")).toInt(), 200);
}

TEST_F(TokenRefresh, TokenReplyAsJavaScriptIsAccepted) {
    // A token reply labelled text/javascript is still read.
    server.tokenReply(R"({"contentType":"text/javascript"})");
    signIn(/*expiredAtServer=*/true);

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
}

// One refresh case: the scripted reply, the start of the expected last log line, whether the agent
// should sign out, and the transfer time-out the agent is built with.
struct RefreshOutcome {
    std::string name;
    std::string reply;    // the refresh route's scripted reply, as JSON
    std::string logLine;  // the start of the agent's last line
    bool signsOut;
    int transferTimeoutMillis = 30000;
};

// Printing only the name keeps gtest's output for a failing case short.
void PrintTo(const RefreshOutcome& c, std::ostream* out) {
    *out << c.name;
}

class RefreshOutcomes : public CloudServerTest,
                        public ::testing::WithParamInterface<RefreshOutcome> {};

// A refused or unreadable refresh signs out locally, without a revoke
// request; a refresh that failed on the way keeps the tokens for later.
TEST_P(RefreshOutcomes, SignOutOnlyWhenTheReplyRefusesOrDoesNotRead) {
    const RefreshOutcome& c = GetParam();
    // The agent is rebuilt with the case's transfer time-out before signing in, so a hanging reply
    // ends within that time.
    makeAgent(c.transferTimeoutMillis);
    signIn(/*expiredAtServer=*/true);
    // The refresh route is scripted after sign-in, so only the refresh set off by the call below
    // gets this reply.
    server.script("refresh", "[" + c.reply + "]");

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    EXPECT_FALSE(response.has_value());
    ASSERT_FALSE(log.lines().empty());
    const std::string last = log.lines().back();
    EXPECT_EQ(last.rfind(c.logLine, 0), 0u) << last;
    // Only the summary's 401 is reported: the failed refresh adds no result and the call is not
    // repeated.
    EXPECT_EQ(results,
              (std::vector<ReportedResult>{{false, 401, ResultType::responseNotAuthorized}}));
    if (c.signsOut) {
        EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggedOut}));
        EXPECT_EQ(agent->client(), nullptr);
        EXPECT_FALSE(agent->loggedIn());
        // Signing out clears every stored value.
        EXPECT_TRUE(store->values.empty());
    } else {
        EXPECT_TRUE(states.empty());
        EXPECT_NE(agent->client(), nullptr);
        // Six values stay, with the refresh token unchanged for a later try.
        EXPECT_EQ(store->values.size(), 6u);
        EXPECT_EQ(store->value("refresh_token"), seedRefresh);
    }
    ping();
    // The route list shows no revoke request and no retried summary.
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "refresh", "ping"}));
}

// Every case whose reply cannot be read logs a line starting this way.
const std::string invalidReply = "E CloudAgent : Invalid OAuth response for refresh token ";

// Unreadable bodies, wrong content types and 4xx refusals sign out, while 503, 429 and a hanging
// reply keep the tokens. NoAnswer uses a 300 ms time-out so the hang ends quickly.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefreshOutcomes,
    ::testing::Values(
        RefreshOutcome{"NotJson",
                       R"({"status":200,"contentType":"application/json","body":"{at:"})",
                       invalidReply + "FormatException: The token reply is not JSON", true},
        RefreshOutcome{"PlainText",
                       R"({"status":200,"contentType":"text/plain",
                          "body":"{\"data\":{\"at\":\"at-plain-1\",\"type\":\"bearer\"}}"})",
                       invalidReply + "FormatException: Content-Type was \"text/plain\", expected "
                                      "\"application/json\"",
                       true},
        RefreshOutcome{
            "ArrayBody",
            R"({"status":200,"contentType":"application/json","body":"[\"at-array-1\"]"})",
            invalidReply + "FormatException: Parameters must be a map, was \"***\"", true},
        RefreshOutcome{
            "NoData",
            R"({"status":200,"contentType":"application/json","body":"{\"at\":\"at-top-1\"}"})",
            invalidReply + "FormatException: did not contain required parameter \"access_token\"",
            true},
        RefreshOutcome{"RefusedGrant",
                       R"({"status":400,"contentType":"application/json",
                          "body":"{\"error\":\"invalid_grant\",\"error_description\":\"gone\"}"})",
                       "E CloudAgent : Authorization Failed  AuthorizationException: OAuth "
                       "authorization error (invalid_grant): gone.",
                       true},
        RefreshOutcome{"RefusedWithoutError", R"({"status":403,"body":"forbidden"})",
                       invalidReply + "FormatException: The refusal with status 403", true},
        RefreshOutcome{"ServerError", R"({"status":503,"body":"{\"error\":\"busy\"}"})",
                       "E CloudAgent : Error  HttpException: OAuth request for", false},
        RefreshOutcome{"RateLimited", R"({"status":429,"body":"slow"})",
                       "E CloudAgent : Error  HttpException: OAuth request for", false},
        RefreshOutcome{"NoAnswer", R"({"hang":true})",
                       "E CloudAgent : Error  ClientException: No response within the transfer "
                       "time-out",
                       false, 300}),
    [](const ::testing::TestParamInfo<RefreshOutcome>& p) { return p.param.name; });

TEST_F(TokenRefresh, ExpiredCredentialsWithoutRefreshTokenSignOutUnsent) {
    // Without a refresh token and with an expiry a minute in the past, the agent signs out before
    // sending anything.
    signIn(false, /*withRefreshToken=*/false, wallClockMillis() - 60'000);

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    EXPECT_FALSE(response.has_value());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "E CloudAgent : Credentials expired  ExpirationException: OAuth2 "
                               "credentials have expired and can't be refreshed."}));
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggedOut}));
    EXPECT_EQ(agent->client(), nullptr);
    EXPECT_TRUE(store->values.empty());
    // Nothing was sent, so no result is reported and only the ping reaches the server.
    EXPECT_TRUE(results.empty());
    ping();
    EXPECT_EQ(routes(), (std::vector<std::string>{"ping"}));
}

TEST_F(TokenRefresh, UnauthorisedWithoutRefreshTokenIsAStateError) {
    // The expiry is not known to have passed, so the summary is sent. Its 401 then finds no
    // refresh token, and the agent signs out with a state error.
    signIn(/*expiredAtServer=*/true, /*withRefreshToken=*/false);

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    EXPECT_FALSE(response.has_value());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(),
              "E CloudAgent : State Error  StateError: OAuth credentials can't be refreshed.");
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggedOut}));
    EXPECT_TRUE(store->values.empty());
    ping();
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "ping"}));
}

TEST_F(TokenRefresh, PassedExpiryRefreshesBeforeTheCall) {
    // An expiry one second in the past sets off a refresh before the summary, so the summary
    // succeeds on its first try with the new token.
    signIn(false, true, wallClockMillis() - 1'000);

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(results, (std::vector<ReportedResult>{{true, 200, ResultType::responseSuccess}}));
    EXPECT_EQ(routes(), (std::vector<std::string>{"refresh", "summary"}));
    EXPECT_EQ(text(server.requests("summary")[0]
                       .value(QLatin1String("headers"))
                       .toObject()
                       .value(QLatin1String("authorization"))),
              "Bearer " + lastIssuedAccessToken());
}

// A refresh that ends after a sign-out must not bring the tokens back.
TEST_F(TokenRefresh, RefreshEndingAfterSignOutStoresNothing) {
    signIn(/*expiredAtServer=*/true);
    // hold keeps the refresh pending at the server until release, so the sign-out can complete in
    // between.
    server.hold("refresh");
    // The outer optional tells whether the callback ran, and the inner one whether it got a
    // response.
    std::optional<std::optional<HttpResponse>> response;
    agent->send(buildCloudControlSummaryRequest(agent->settings(), seedAccess),
                [&](std::optional<HttpResponse> r) { response = std::move(r); });
    ASSERT_TRUE(server.waitForHeld());

    bool signedOut = false;
    // With revoke set to false, the sign-out asks nothing of the server.
    agent->signOut({.revoke = false}, [&] { signedOut = true; });
    ASSERT_TRUE(waitUntil([&] { return signedOut; }));
    server.release("refresh");
    ASSERT_TRUE(waitUntil([&] { return response.has_value(); }));

    // The repeated call finds no client.
    EXPECT_FALSE(response->has_value());
    // First comes the 401 of the first try, then an error without a status when the repeated call
    // finds no client.
    EXPECT_EQ(results, (std::vector<ReportedResult>{
                           {false, 401, ResultType::responseNotAuthorized},
                           {false, std::nullopt, ResultType::responseError},
                       }));
    // The refresh itself succeeded at the server, yet its tokens must not reach the store.
    EXPECT_EQ(server.requests("refresh").at(0).value(QLatin1String("status")).toInt(), 200);
    ping();
    EXPECT_TRUE(store->values.empty());
    EXPECT_EQ(agent->client(), nullptr);
}

TEST_F(TokenRefresh, RefreshedCredentialsCarryTheRepliedExpiryUntilTheRebuild) {
    // An exp of 3600 gives the refreshed token a one-hour lifetime.
    server.tokenReply(R"({"exp":3600})");
    signIn(/*expiredAtServer=*/true);
    const std::shared_ptr<OAuthClient> original = agent->client();
    const std::int64_t before = wallClockMillis();

    ASSERT_TRUE(call(buildCloudControlSummaryRequest(agent->settings(), seedAccess)));
    const std::int64_t after = wallClockMillis();

    // Lifetime 3600 s, trusted until 10 s before its end.
    ASSERT_TRUE(original->credentials().expirationMillis.has_value());
    // 3600 s minus 10 s is 3,590,000 ms, which is added to clock readings taken before and after
    // the call to bound the expiry.
    EXPECT_GE(*original->credentials().expirationMillis, before + 3'590'000);
    EXPECT_LE(*original->credentials().expirationMillis, after + 3'590'000);
    // The rebuilt client keeps the tokens but no expiry.
    ASSERT_TRUE(waitUntil([&] { return agent->client() != original; }));
    EXPECT_EQ(agent->client()->credentials().accessToken, original->credentials().accessToken);
    EXPECT_FALSE(agent->client()->credentials().expirationMillis.has_value());
}

}  // namespace
}  // namespace qr::test
