#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cloud/CloudAgent.hpp"
#include "support/CloudServer.hpp"
#include "support/LogCapture.hpp"
#include "support/MemorySecretStore.hpp"

namespace qr::test {

struct ReportedResult {
    bool withResponse = false;
    std::optional<int> status;
    ResultType type;

    friend bool operator==(const ReportedResult&, const ReportedResult&) = default;
};
void PrintTo(const ReportedResult& result, std::ostream* out);

// One agent against a fresh test server, with the store in memory and the
// log captured. Every test ends by checking that no log line holds a secret.
class CloudServerTest : public ::testing::Test {
protected:
    static constexpr const char* seedAccess = "at-seed-4f1c9e";
    static constexpr const char* seedRefresh = "rt-seed-8b2d7a";

    LogCapture log;
    CloudServer server;
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    // The web view facility of the agents made here; none by default.
    std::shared_ptr<WebViewFacility> webViews;
    std::unique_ptr<CloudAgent> agent;
    std::vector<ReportedResult> results;
    std::vector<UserAccessState> states;

    void SetUp() override { makeAgent(); }
    void TearDown() override;

    void makeAgent(int transferTimeoutMillis = 30000);
    // A signed-in agent: the server knows the tokens, the agent's client and
    // the store hold them.
    void signIn(bool expiredAtServer = false, bool withRefreshToken = true,
                std::optional<std::int64_t> expirationMillis = std::nullopt);
    // The six keys of a signed-in user in the store.
    void storeUser();

    std::optional<HttpResponse> call(APIRequest request, bool allowRetry = true);
    // A last request to the server, outside the agent: once it is recorded,
    // everything the agent sent before it is too.
    void ping();

    std::string lastIssuedAccessToken();
    std::vector<std::string> routes();
    std::vector<std::string> linesWith(const std::string& fragment) const;
};

}  // namespace qr::test
