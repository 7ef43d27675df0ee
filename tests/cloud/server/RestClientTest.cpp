/*
 * Drives the cloud agent's HTTP layer against the node test server and checks both ends. On the
 * agent's side it checks what is returned, reported through results and written to the log. On the
 * server's side it checks what was recorded for each request: route, path, headers, body, form and
 * the problems found. The tests cover a 401 that is refreshed once, with one refresh shared by
 * calls refused together, and statuses that are returned without a retry. They also cover
 * redirects not followed, plain-http hosts refused, percent-encoding of paths and forms, the user
 * fetch and the revoke on sign-out.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "cloud/CloudHttpClient.hpp"
#include "cloud/CloudRecords.hpp"
#include "cloud/NetworkHttpClient.hpp"
#include "support/CloudTestSupport.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A body that is not a JSON object gives an empty object.
QJsonObject jsonOf(const HttpResponse& response) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).object();
}

// Headers are looked up under lower-case names, which is how the server records them.
std::string header(const QJsonObject& request, const char* name) {
    return text(request.value(QLatin1String("headers")).toObject().value(QLatin1String(name)));
}

using RestClient = CloudServerTest;

TEST_F(RestClient, UnauthorisedCallRefreshesOnceAndRepeatsWithTheNewToken) {
    // With the token expired at the server, the first summary call gets 401 and the agent must
    // refresh.
    signIn(/*expiredAtServer=*/true);

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    const auto summary = APIGetUserCloudControlSummary::fromJson(jsonOf(*response));
    ASSERT_EQ(summary.data.sites.size(), 1u);
    EXPECT_EQ(summary.data.sites[0].devices[0].endpoint.tcp.port, 7000);
    // Each outcome is reported in order: the refused call, then the repeat after the refresh.
    EXPECT_EQ(results, (std::vector<ReportedResult>{
                           {false, 401, ResultType::responseNotAuthorized},
                           {true, 200, ResultType::responseSuccess},
                       }));

    // In the server's order: the refused call, exactly one refresh, then the repeat.
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "refresh", "summary"}));
    const auto calls = server.requests("summary");
    ASSERT_EQ(calls.size(), 2u);
    const std::string fresh = lastIssuedAccessToken();
    EXPECT_EQ(header(calls[0], "authorization"), std::string("Bearer ") + seedAccess);
    EXPECT_EQ(header(calls[1], "authorization"), "Bearer " + fresh);
    EXPECT_EQ(calls[1].value(QLatin1String("problems")).toArray().size(), 0);

    const auto lines = linesWith("Status code not authorized");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests only that the line begins with this prefix; the rest of the
    // logged body is not compared.
    EXPECT_EQ(lines[0].rfind("E CloudAgent : Status code not authorized :401, API all info "
                             "response = {\"$metadata\":",
                             0),
              0u)
        << lines[0];

    // The new tokens are stored and the client rebuilt with them.
    const std::string freshRefresh = text(server.requests("refresh")[0]
                                              .value(QLatin1String("issued"))
                                              .toObject()
                                              .value(QLatin1String("rt")));
    // Polls because the new tokens reach the store asynchronously.
    EXPECT_TRUE(waitUntil([&] {
        return store->value("access_token") == fresh &&
               store->value("refresh_token") == freshRefresh;
    }));
    ASSERT_NE(agent->client(), nullptr);
    EXPECT_EQ(agent->client()->credentials().accessToken, fresh);
    EXPECT_EQ(agent->client()->credentials().refreshToken, freshRefresh);
    // The refreshed credentials carry no expiration time.
    EXPECT_FALSE(agent->client()->credentials().expirationMillis.has_value());
    // A refresh changes no access state.
    EXPECT_TRUE(states.empty());
}

TEST_F(RestClient, SecondUnauthorisedReplyIsReturnedAfterOneRefresh) {
    signIn();
    // The first 401 triggers the refresh, and the second answers the repeat.
    server.script("summary", R"([{"status":401,"body":"{\"m\":\"no\"}"},
                                 {"status":401,"body":"{\"m\":\"again\"}"}])");

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 401);
    // After one refresh the second 401 is handed back as received, body and all, with no second
    // refresh.
    EXPECT_EQ(response->body, "{\"m\":\"again\"}");
    EXPECT_EQ(results, (std::vector<ReportedResult>{
                           {false, 401, ResultType::responseNotAuthorized},
                           {false, 401, ResultType::responseNotAuthorized},
                       }));
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "refresh", "summary"}));
    EXPECT_NE(agent->client(), nullptr);
}

TEST_F(RestClient, ConcurrentUnauthorisedCallsShareOneRefresh) {
    signIn(/*expiredAtServer=*/true);
    // The refresh is held unanswered until release, so both refused calls are pending at once.
    server.hold("refresh");

    std::vector<std::optional<HttpResponse>> responses;
    for (const APIRequest& request :
         {buildCloudControlSummaryRequest(agent->settings(), seedAccess),
          buildUserInfoRequest(agent->settings(), seedAccess)}) {
        // Responses are appended in the order they complete.
        agent->send(request, [&](std::optional<HttpResponse> r) { responses.push_back(r); });
    }
    // Both refusals have reached the agent while the one refresh is held.
    ASSERT_TRUE(server.waitForHeld());
    // Both log lines prove that both 401s reached the agent while the refresh was held, so a
    // second refresh would show up in the count below.
    ASSERT_TRUE(waitUntil([&] { return linesWith("Status code not authorized").size() == 2; }));
    server.release("refresh");
    ASSERT_TRUE(waitUntil([&] { return responses.size() == 2; }, 20000));

    for (const auto& response : responses) {
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
    }
    // Two calls were refused, but only one refresh reached the server.
    EXPECT_EQ(server.requests("refresh").size(), 1u);
    const std::string fresh = lastIssuedAccessToken();
    for (const char* route : {"summary", "userInfo"}) {
        const auto calls = server.requests(route);
        ASSERT_EQ(calls.size(), 2u) << route;
        EXPECT_EQ(calls[0].value(QLatin1String("status")).toInt(), 401);
        EXPECT_EQ(header(calls[1], "authorization"), "Bearer " + fresh);
        EXPECT_EQ(calls[1].value(QLatin1String("status")).toInt(), 200);
    }
}

TEST_F(RestClient, TooManyRequestsIsReportedAndNotRetried) {
    signIn();
    server.script("summary", R"([{"status":429,"body":"{\"msg\":\"slow down\"}",
                                  "contentType":"application/json"}])");

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 429);
    EXPECT_EQ(results,
              (std::vector<ReportedResult>{{false, 429, ResultType::responseTooManyRequests}}));
    // A single summary request: a 429 is reported but not retried.
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary"}));
    // The whole log line is compared, including its trailing space.
    EXPECT_EQ(linesWith("Too many requests"),
              (std::vector<std::string>{"E CloudAgent : Too many requests :429, API all info "
                                        "response = {\"msg\":\"slow down\"} "}));
}

TEST_F(RestClient, WithoutClientEveryCallLogsNullAndGivesNone) {
    // No signIn here, so the agent has no client and the request never leaves.
    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    EXPECT_FALSE(response.has_value());
    EXPECT_EQ(results,
              (std::vector<ReportedResult>{{false, std::nullopt, ResultType::responseError}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"E CloudAgent : Status code not ok :null, "
                                                     "API all info response = null "}));
    // The ping proves that nothing reached the server before it.
    ping();
    EXPECT_EQ(routes(), (std::vector<std::string>{"ping"}));
}

TEST_F(RestClient, OtherStatusesAreReturnedAndLoggedWithARedactedBody) {
    signIn();
    // One body is JSON with a token field, the other is plain text holding a bearer token.
    server.script("summary",
                  R"([{"status":500,"body":"{\"message\":\"down\",\"token\":\"tok-LEAK-77\"}"},
                      {"status":401,"body":"denied for Bearer tok-LEAK-78\nretry"}])");

    const auto first = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));
    const auto second =
        call(buildCloudControlSummaryRequest(agent->settings(), seedAccess), /*allowRetry=*/false);

    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->status, 500);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 401);
    EXPECT_EQ(results, (std::vector<ReportedResult>{
                           {false, 500, ResultType::responseError},
                           {false, 401, ResultType::responseNotAuthorized},
                       }));
    // The JSON body is logged with the token value masked. The text body is replaced by its size:
    // "denied for Bearer tok-LEAK-78", newline, "retry" is 29 + 1 + 5 = 35 bytes.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "E CloudAgent : Status code not ok :500, API all info response = "
                  "{\"message\":\"down\",\"token\":\"***\"} ",
                  "E CloudAgent : Status code not authorized :401, API all info response = "
                  "[35 bytes, not a JSON object or array] ",
              }));
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "summary"}));
}

TEST_F(RestClient, RedirectToAnotherOriginIsNotFollowed) {
    signIn();
    // A 302 whose Location the client must not follow.
    server.script("summary", R"([{"status":302,"location":"other"}])");

    const auto response = call(buildCloudControlSummaryRequest(agent->settings(), seedAccess));

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 302);
    // The 302 is returned and reported as an error. The ping shows that no request went out
    // between the two.
    EXPECT_EQ(results, (std::vector<ReportedResult>{{false, 302, ResultType::responseError}}));
    ping();
    EXPECT_EQ(routes(), (std::vector<std::string>{"summary", "ping"}));
}

TEST_F(RestClient, UnencryptedAddressOfAnotherHostIsRefusedUnsent) {
    CloudSettings settings = server.settings();
    // A plain-http address on another host. The client refuses it before sending, so nothing is
    // reported and only the exception is logged.
    settings.coreApiAddress = "http://203.0.113.7/core/";
    signIn();

    const auto response = call(buildCloudControlSummaryRequest(settings, seedAccess));

    EXPECT_FALSE(response.has_value());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "E CloudAgent : Error  ClientException: Refused a request to "
                               "http://203.0.113.7: only https leaves this machine"}));
    // The refusal leaves the client in place.
    EXPECT_NE(agent->client(), nullptr);
}

TEST_F(RestClient, UserFetchSendsTheClientVersionAndStoresTheUser) {
    signIn();
    // The store is cleared so the map compared below holds only what storeTokens writes.
    store->values.clear();

    bool finished = false;
    agent->storeTokens(seedAccess, std::string(seedRefresh), /*fetchUser=*/true,
                       [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    const auto calls = server.requests("userInfo");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))), "/core/V2/");
    // The client version header, as the server received it.
    EXPECT_EQ(header(calls[0], "x-client-version"), "1.0.0");
    EXPECT_EQ(header(calls[0], "authorization"), std::string("Bearer ") + seedAccess);
    ASSERT_TRUE(agent->user().has_value());
    EXPECT_EQ(*agent->user(), (CloudUser{.uid = "user-1",
                                         .firstName = "Ada",
                                         .lastName = "Lovell",
                                         .displayName = "Ada L",
                                         .email = "ada@example.test",
                                         .pictureUrl = std::nullopt,
                                         .role = UserRoleType::admin}));
    // Only six keys are stored: the tokens, uid, displayName, email and role. The names and the
    // null picture are not.
    EXPECT_EQ(store->values, (std::map<std::string, std::string>{
                                 {"access_token", seedAccess},
                                 {"refresh_token", seedRefresh},
                                 {"uid", "user-1"},
                                 {"displayName", "Ada L"},
                                 {"email", "ada@example.test"},
                                 {"role", "admin"},
                             }));
}

TEST_F(RestClient, DeviceUidTravelsAsOnePathSegment) {
    signIn();
    // A slash, space, ?, #, % and + all have to be escaped for the uid to stay one path segment.
    const std::string uid = "dev/1 ?#%+";

    const auto response = call(buildCloudInstanceInfoRequest(agent->settings(), seedAccess, uid));

    ASSERT_TRUE(response.has_value());
    const auto calls = server.requests("instance");
    ASSERT_EQ(calls.size(), 1u);
    // Each reserved character becomes %XX: "/" %2F, " " %20, "?" %3F, "#" %23, "%" %25, "+" %2B.
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))),
              "/core/V2/Devices/dev%2F1%20%3F%23%25%2B/PLD");
    // The server decodes the segment back to the exact uid.
    EXPECT_EQ(text(calls[0].value(QLatin1String("uid"))), uid);
    const auto info = APIGetWrbCloudInstanceInfo::fromJson(jsonOf(*response));
    EXPECT_EQ(info.data.uid, uid);
    EXPECT_EQ(webSocketAddress(info.data.websocketDomain, info.data.websocketPort),
              "wss://agent.example.test:443");
}

TEST_F(RestClient, DevicePasswordArrivesAsAForm) {
    signIn();
    struct Case {
        std::optional<std::string> password;
        std::string body;
        Pairs form;
    };
    // Each case is a password, the exact body sent and the form the server decodes. "+", "&" and
    // "=" are escaped so they are not read as a space or a separator, "ä" goes as its UTF-8 bytes,
    // and no password gives an empty body.
    const std::vector<Case> cases{
        {"a+b&c=d", "password=a%2Bb%26c%3Dd", {{"password", "a+b&c=d"}}},
        {"p ä/%", "password=p%20%C3%A4%2F%25", {{"password", "p ä/%"}}},
        {std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        const auto response =
            call(buildDevicePasswordRequest(agent->settings(), seedAccess, "dev-9001", c.password));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
    }
    const auto calls = server.requests("device");
    // One device request per case, in the same order.
    ASSERT_EQ(calls.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(text(calls[i].value(QLatin1String("method"))), "PUT");
        EXPECT_EQ(text(calls[i].value(QLatin1String("path"))), "/core/V2/Devices/dev-9001");
        EXPECT_EQ(header(calls[i], "content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(text(calls[i].value(QLatin1String("body"))), cases[i].body);
        EXPECT_EQ(pairsOf(calls[i].value(QLatin1String("form"))), cases[i].form);
        EXPECT_EQ(calls[i].value(QLatin1String("problems")).toArray().size(), 0);
    }
}

TEST_F(RestClient, SignOutRevokesTheTokenAndForgetsTheUser) {
    signIn();

    bool finished = false;
    // Default options, and the callback fires once the local sign-out is done.
    agent->signOut({}, [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggedOut}));
    EXPECT_EQ(agent->client(), nullptr);
    EXPECT_FALSE(agent->user().has_value());
    EXPECT_TRUE(store->values.empty());
    // The revoke request runs on after the local sign-out.
    ASSERT_TRUE(server.waitForRequests("signout", 1));
    const auto calls = server.requests("signout");
    EXPECT_EQ(calls[0].value(QLatin1String("problems")).toArray().size(), 0)
        << QJsonDocument(calls[0]).toJson().toStdString();
    EXPECT_EQ(header(calls[0], "x-client-version"), "1.0.0");
    // The first parameter is the access token being revoked.
    EXPECT_EQ(pairsOf(calls[0].value(QLatin1String("params")))[0],
              (std::pair<std::string, std::string>{"token", seedAccess}));
}

TEST_F(RestClient, CodeExchangePostGoesToTheTokenEndpointUnchanged) {
    // A bare HTTP client with a 30000 ms timeout, used without the agent.
    auto network = std::make_shared<NetworkHttpClient>(30000);
    CloudHttpClient client(network);
    const Pairs form{{"grant_type", "authorization_code"},
                     {"code", "code-unknown"},
                     {"redirect_uri", server.options().redirectUri},
                     {"code_verifier", "v"},
                     {"client_id", server.options().clientId},
                     {"client_secret", server.options().clientSecret}};

    std::optional<HttpResult> result;
    // No extra headers. The form is posted as given.
    client.post(server.identityAddress() + "oauth2/token", {}, form,
                [&](HttpResult r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0].value(QLatin1String("route"))), "token");
    // The form arrives with the same keys and values in the same order.
    EXPECT_EQ(pairsOf(calls[0].value(QLatin1String("form"))), form);
    // The server refuses the unknown code; the form itself passed its checks.
    EXPECT_EQ(calls[0].value(QLatin1String("problems")), parseJson(R"(["unknown code"])"));
}

}  // namespace
}  // namespace qr::test
