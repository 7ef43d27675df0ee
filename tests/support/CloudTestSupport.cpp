#include "support/CloudTestSupport.hpp"

#include <QTimer>

#include <ostream>

#include "cloud/NetworkHttpClient.hpp"
#include "support/QtApplication.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

// The network classes need an application object and its event loop.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

void PrintTo(const ReportedResult& result, std::ostream* out) {
    *out << "{" << (result.withResponse ? "response" : "none") << ", "
         << (result.status ? std::to_string(*result.status) : std::string("null")) << ", "
         << result.type.text() << "}";
}

void CloudServerTest::makeAgent(int transferTimeoutMillis) {
    CloudSettings settings = server.settings();
    settings.transferTimeoutMillis = transferTimeoutMillis;
    agent = std::make_unique<CloudAgent>(settings, store, webViews);
    agent->onResult = [this](const std::optional<HttpResponse>& response, std::optional<int> status,
                             ResultType type) {
        results.push_back({response.has_value(), status, type});
    };
    agent->onAccessState = [this](UserAccessState state) { states.push_back(state); };
}

void CloudServerTest::TearDown() {
    std::set<std::string> secrets{server.options().clientSecret, seedAccess, seedRefresh,
                                  "device-link-token"};
    for (const QJsonObject& r : server.requests()) {
        const QJsonObject issued = r.value(QLatin1String("issued")).toObject();
        for (const char* key : {"at", "rt", "code"}) {
            if (issued.value(QLatin1String(key)).isString()) {
                secrets.insert(text(issued.value(QLatin1String(key))));
            }
        }
    }
    agent.reset();
    for (const std::string& line : log.lines()) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << "a secret in the log: " << line;
        }
    }
}

void CloudServerTest::signIn(bool expiredAtServer, bool withRefreshToken,
                             std::optional<std::int64_t> expirationMillis) {
    server.addToken(seedAccess, seedRefresh, expiredAtServer);
    std::optional<std::string> refresh;
    if (withRefreshToken) {
        refresh = seedRefresh;
    }
    agent->setClient(agent->createClient(seedAccess, refresh, std::nullopt, expirationMillis));
    storeUser();
}

void CloudServerTest::storeUser() {
    store->values = {
        {"access_token", seedAccess}, {"refresh_token", seedRefresh}, {"uid", "user-1"},
        {"displayName", "Ada L"},     {"email", "ada@example.test"},  {"role", "admin"}};
}

std::optional<HttpResponse> CloudServerTest::call(APIRequest request, bool allowRetry) {
    bool finished = false;
    std::optional<HttpResponse> out;
    agent->send(
        std::move(request),
        [&](std::optional<HttpResponse> response) {
            out = std::move(response);
            finished = true;
        },
        allowRetry);
    EXPECT_TRUE(waitUntil([&] { return finished; }, 20000)) << "the call did not end";
    return out;
}

void CloudServerTest::ping() {
    NetworkHttpClient client(30000);
    bool finished = false;
    client.get(server.origin() + "/ping", {}, [&](HttpResult) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(server.waitForRequests("ping", 1));
}

std::string CloudServerTest::lastIssuedAccessToken() {
    std::string out;
    for (const QJsonObject& r : server.requests()) {
        const QJsonValue at =
            r.value(QLatin1String("issued")).toObject().value(QLatin1String("at"));
        if (at.isString()) {
            out = text(at);
        }
    }
    return out;
}

std::vector<std::string> CloudServerTest::routes() {
    std::vector<std::string> out;
    for (const QJsonObject& r : server.requests()) {
        out.push_back(text(r.value(QLatin1String("route"))));
    }
    return out;
}

std::vector<std::string> CloudServerTest::linesWith(const std::string& fragment) const {
    std::vector<std::string> out;
    for (const std::string& line : log.lines()) {
        if (line.find(fragment) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace qr::test
