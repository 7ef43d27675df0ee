#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/CloudRecords.hpp"
#include "cloud/CloudRequests.hpp"
#include "cloud/CloudSettings.hpp"
#include "cloud/HttpClient.hpp"
#include "cloud/OAuthClient.hpp"
#include "cloud/TokenStore.hpp"
#include "device/model/EnumClass.hpp"

namespace qr {

class NetworkHttpClient;

class UserAccessState : public EnumClass<UserAccessState> {
public:
    enum Value : int { loggedOut, loggedIn, loggingIn };
    QR_ENUM_VALUE_MEMBERS(UserAccessState)

    static constexpr std::string_view typeName = "UserAccessState";
    static constexpr std::array<std::string_view, 3> valueNames{"loggedOut", "loggedIn",
                                                                "loggingIn"};
};

class ResultType : public EnumClass<ResultType> {
public:
    enum Value : int {
        responseNotAuthorized,
        responseTooManyRequests,
        responseError,
        responseSuccess
    };
    QR_ENUM_VALUE_MEMBERS(ResultType)

    static constexpr std::string_view typeName = "ResultType";
    static constexpr std::array<std::string_view, 4> valueNames{
        "responseNotAuthorized", "responseTooManyRequests", "responseError", "responseSuccess"};
};

// Keys of the cloud account in the secure store.
namespace cloudkeys {
inline constexpr const char* accessToken = "access_token";
inline constexpr const char* refreshToken = "refresh_token";
inline constexpr const char* uid = "uid";
inline constexpr const char* displayName = "displayName";
inline constexpr const char* email = "email";
inline constexpr const char* role = "role";
}  // namespace cloudkeys

// An OAuth2 client for the identity service's "oauth2/token", its client
// identifier and secret in the body, over CloudHttpClient on `platformClient`.
std::shared_ptr<OAuthClient> createOAuthClient(
    const CloudSettings& settings, std::weak_ptr<HttpClient> platformClient,
    std::string accessToken, OAuthClient::RefreshCallback onRefreshed,
    std::optional<std::string> refreshToken, std::vector<std::string> scopes,
    std::optional<std::string> idToken = std::nullopt,
    std::optional<std::int64_t> expirationMillis = std::nullopt);

// The program's account with the maker's cloud: keeps the OAuth2 client and
// the tokens, calls the core API, and signs out when the tokens are refused.
// Everything runs on the event loop of the thread that made it; no operation
// lets an error reach its caller (it logs, and completes with none).
// Completion callbacks are dropped once the agent is destroyed.
class CloudAgent {
public:
    static constexpr std::string_view tag = "CloudAgent";

    using Done = std::function<void()>;
    using ResponseCallback = std::function<void(std::optional<HttpResponse> response)>;
    using AccessStateCallback = std::function<void(UserAccessState state)>;
    using ResultCallback = std::function<void(const std::optional<HttpResponse>& response,
                                              std::optional<int> status, ResultType type)>;

    struct SignOutOptions {
        bool revoke = true;  // tell the identity service, without waiting for it
    };

    // With the operating system's secret store.
    explicit CloudAgent(CloudSettings settings);
    CloudAgent(CloudSettings settings, std::shared_ptr<TokenStore> secureStorage);
    ~CloudAgent();
    CloudAgent(const CloudAgent&) = delete;
    CloudAgent& operator=(const CloudAgent&) = delete;

    const CloudSettings& settings() const { return settings_; }
    const std::shared_ptr<OAuthClient>& client() const { return client_; }
    const std::optional<CloudUser>& user() const { return user_; }
    bool loggingIn() const { return loggingIn_; }
    bool loggedIn() const { return loggedIn_; }
    const std::string& clientVersion() const { return clientVersion_; }
    const std::vector<std::string>& scopes() const { return scopes_; }

    // Installed by the navigation shell. Every change of the sign-in state is
    // reported to the first; the second hears the outcome of every call.
    AccessStateCallback onAccessState;
    ResultCallback onResult;

    // Executes the request on the client: a 200 is returned; a 401 refreshes
    // the credentials once and repeats the call (when allowed); a 429 and any
    // other status are returned as they came. OAuth failures sign out without
    // a revoke request and give none, as do failures of the transport.
    void send(APIRequest request, ResponseCallback done, bool allowRetry = true);

    // A client with the agent's scopes that reports refreshed credentials to
    // onCredentialsRefreshed.
    std::shared_ptr<OAuthClient> createClient(
        std::string accessToken, std::optional<std::string> refreshToken,
        std::optional<std::string> idToken = std::nullopt,
        std::optional<std::int64_t> expirationMillis = std::nullopt);
    // The client of a finished sign-in or restored session.
    void setClient(std::shared_ptr<OAuthClient> client) { client_ = std::move(client); }

    // Fetches the user first when asked, then writes "access_token" and, when
    // known, "refresh_token".
    void storeTokens(std::string accessToken, std::optional<std::string> refreshToken,
                     bool fetchUser, Done done = {});
    // The OAuth2 client's refresh callback: stores the new tokens, then
    // rebuilds the client.
    void onCredentialsRefreshed(const OAuthCredentials& credentials, Done done = {});
    // Replaces the client by a new one with its access and refresh token (no
    // id token or expiry); the previous one is not closed.
    void rebuildClient(Done done = {});
    // Reads the signed-in user from the core API and stores it; a failure
    // leaves the user as it was.
    void fetchUserInfo(std::string accessToken, Done done = {});

    void signOut(SignOutOptions options, Done done = {});
    void closeClient();
    void deleteStoredUser(Done done = {});

private:
    using Step = std::function<void(Done next)>;

    void handleResponse(std::optional<HttpResponse> response, APIRequest request, bool allowRetry,
                        const std::shared_ptr<OAuthClient>& client, ResponseCallback done);
    void handleFailure(std::exception_ptr error, ResponseCallback done);
    void report(UserAccessState state);
    void reportResult(const std::optional<HttpResponse>& response, std::optional<int> status,
                      ResultType type);
    Step storeStep(std::string key, std::optional<std::string> value);
    void runInOrder(std::vector<Step> steps, Done done);

    // Wraps a callback so that it does nothing once the agent is gone.
    template <typename F>
    auto guarded(F f) {
        return [alive = std::weak_ptr<void>(alive_), f = std::move(f)](auto&&... args) mutable {
            if (alive.lock()) {
                f(std::forward<decltype(args)>(args)...);
            }
        };
    }

    CloudSettings settings_;
    std::shared_ptr<TokenStore> secureStorage_;
    // The sign-in window and the grant of the last sign-in sit here, beside
    // the client they produce.
    std::shared_ptr<OAuthClient> client_;
    std::optional<CloudUser> user_;
    bool loggingIn_ = false;
    bool loggedIn_ = false;
    std::string clientVersion_{defaultClientVersion};
    std::vector<std::string> scopes_ = buildScopeList();

    std::shared_ptr<void> alive_;
    // Last, so that it goes first: the replies under way and their handlers
    // go with it.
    std::shared_ptr<NetworkHttpClient> network_;
};

}  // namespace qr
