#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/AuthorizationGrant.hpp"
#include "cloud/CloudRecords.hpp"
#include "cloud/CloudRequests.hpp"
#include "cloud/CloudSettings.hpp"
#include "cloud/HttpClient.hpp"
#include "cloud/OAuthClient.hpp"
#include "cloud/WebView.hpp"
#include "core/AppNavigator.hpp"
#include "core/AppStateNotifiers.hpp"
#include "core/CloudAccount.hpp"
#include "core/RemoteAccess.hpp"
#include "core/SecretStore.hpp"
#include "device/base/LivenessGuard.hpp"

namespace qr {

class NetworkHttpClient;

// Keys of the cloud account in the secure store.
namespace cloudkeys {
inline constexpr const char* accessToken = "access_token";
inline constexpr const char* refreshToken = "refresh_token";
inline constexpr const char* uid = "uid";
inline constexpr const char* displayName = "displayName";
inline constexpr const char* email = "email";
inline constexpr const char* role = "role";
inline constexpr std::array<const char*, 6> all{accessToken, refreshToken, uid,
                                                displayName, email,        role};
}  // namespace cloudkeys

// The dialog of a sign-in that could not start.
inline const MessageDialogContent defaultErrorMessage{"Error",
                                                      "Something went bad. Please try again."};

// The account-deletion page for the signed-in user: every value
// percent-encoded, so that a token cannot add parameters of its own.
std::string accountDeletionUrl(const CloudSettings& settings, std::string_view accessToken,
                               std::string_view redirectUri);

// An OAuth2 client for the identity service's "oauth2/token", its client
// identifier and secret in the body, over CloudHttpClient on `platformClient`;
// it refreshes at "oauth2/token/refresh" as a code grant.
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
class CloudAgent : public CloudAccount, public RemoteAccessProvider {
public:
    static constexpr std::string_view tag = "CloudAgent";

    using ResponseCallback = std::function<void(std::optional<HttpResponse> response)>;

    // What the open web view window is for.
    enum class WebViewPurpose { signIn, accountDeletion };

    // With the operating system's secret store and no web view.
    explicit CloudAgent(CloudSettings settings);
    // A store of none is the operating system's secret store; without a web
    // view facility no sign-in window can open.
    CloudAgent(CloudSettings settings, std::shared_ptr<SecretStore> secureStorage,
               std::shared_ptr<WebViewFacility> webViews = nullptr);
    ~CloudAgent();
    CloudAgent(const CloudAgent&) = delete;
    CloudAgent& operator=(const CloudAgent&) = delete;

    const CloudSettings& settings() const { return settings_; }
    const std::shared_ptr<OAuthClient>& client() const { return client_; }
    const std::optional<CloudUser>& user() const override { return user_; }
    bool loggingIn() const { return loggingIn_; }
    bool loggedIn() const override { return loggedIn_; }
    bool webViewOpen() const { return webViewWindow_ != nullptr; }
    const std::shared_ptr<AuthorizationGrant>& grant() const { return grant_; }

    void setNavigator(AppNavigator* navigator) override { navigatorKey_ = navigator; }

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

    // ---- Sign-in ----
    // Opens the identity service's sign-in page in the web view window.
    void signIn() override;
    // Starts a new grant (the sign-in state turns loggingIn) and gives its
    // authorization address; none when the grant cannot be made.
    std::optional<std::string> buildAuthorizationUrl();
    // Does nothing while a window is open.
    void openWebView(const std::string& address, WebViewPurpose purpose = WebViewPurpose::signIn);
    // Every address the open window is about to load; false keeps it from
    // loading. The redirect address is taken here, once per window.
    bool onWebViewUrlChanged(const std::string& address, bool mainFrame = true);
    // Ends the sign-in with the redirect's address: exchanges its code,
    // stores the tokens, reports loggedIn and closes the window; a failure
    // reports loggedOut and leaves the window open.
    void completeSignIn(const std::string& address, Done done = {});
    // Closes the window when one is open, then the navigator's top page.
    void closeWebView();
    void showSignInError();

    // ---- Session ----
    // Signs in with the stored tokens, without a window; the tokens are
    // tried at the first call.
    void restoreSession(Done done) override;
    // Opens the account-deletion page when signed in; nothing is deleted
    // here.
    void deleteAccount(Done done) override;

    void signOut(SignOutOptions options, Done done) override;
    void closeClient();
    void deleteStoredUser(Done done = {});

    // ---- Cloud devices (CloudDevices.cpp) ----
    using InstanceInfoCallback =
        std::function<void(std::optional<APIGetWrbCloudInstanceInfoData> info)>;

    // The account's sites in its order, each with its cloud devices in the
    // reply's order; none without a client, without a reply, or when the reply
    // does not read. A device record of a kind the program does not control
    // remotely is left out; so is one whose serial is not decimal or whose
    // address is not an IP address (with a log line), and its site stays.
    void fetchCloudSites(SitesCallback done) override;
    // The remote-access record of the device with this uid; none without a
    // client, without a reply, or when the reply does not read.
    void fetchInstanceInfo(const std::string& deviceUid, InstanceInfoCallback done);
    // fetchInstanceInfo as the application core needs it.
    void fetchRemoteAccess(const std::string& remoteId, AccessCallback done) override;
    // Stores the device's remote password; true only for a 200.
    void setDevicePassword(const std::string& deviceUid, const std::string& password,
                           PasswordCallback done) override;

private:
    using Step = std::function<void(Done next)>;

    void handleResponse(std::optional<HttpResponse> response, APIRequest request, bool allowRetry,
                        const std::shared_ptr<OAuthClient>& client, ResponseCallback done);
    void handleFailure(std::exception_ptr error, ResponseCallback done);
    void report(UserAccessState state);
    void reportResult(const std::optional<HttpResponse>& response, std::optional<int> status,
                      ResultType type);
    // The values of the keys that are stored.
    using StoredValues = std::map<std::string, std::string>;

    Step storeStep(std::string key, std::optional<std::string> value);
    void readStored(std::vector<std::string> keys, std::function<void(StoredValues)> done);
    void runInOrder(std::vector<Step> steps, Done done);
    // The restore once the tokens are read: with the stored user, or fetching it.
    // `signIns`: the sign-ins started when the restore began; once another
    // has started, what the store answers for the restore is dropped.
    void restoreWithTokens(const std::string& accessToken, std::optional<std::string> refreshToken,
                           std::uint64_t signIns, Done done);
    void restoreFailed();
    // The user fetch of fetchUserInfo. `restoreSignIns`: the sign-ins started
    // when the restore that asks began; a reply that comes after another has
    // started belongs to the account the new sign-in replaces, and is dropped.
    void fetchUser(std::string accessToken, std::optional<std::uint64_t> restoreSignIns, Done done);
    void finishSignIn(std::uint64_t window, const OAuthCredentials& credentials, Done done);
    void failSignIn(std::exception_ptr error, Done done);
    // The window `window` closed by its user.
    void onWebViewClosed(std::uint64_t window);
    // The window `window` could not be shown, or its engine went: a sign-in
    // in it ends signed out.
    void onWebViewFailed(std::uint64_t window, const std::string& why);

    // Wraps a callback so that it does nothing once the agent is gone.
    template <typename F>
    auto guarded(F f) {
        return alive_.guard(std::move(f));
    }

    CloudSettings settings_;
    std::shared_ptr<SecretStore> secureStorage_;
    std::shared_ptr<OAuthClient> client_;
    std::optional<CloudUser> user_;
    bool loggingIn_ = false;
    bool loggedIn_ = false;
    std::vector<std::string> scopes_ = buildScopeList();
    AppNavigator* navigatorKey_ = nullptr;
    MessageDialogContent errorMessage_ = defaultErrorMessage;

    std::shared_ptr<WebViewFacility> webViews_;
    std::unique_ptr<WebViewWindow> webViewWindow_;
    WebViewPurpose webViewPurpose_ = WebViewPurpose::signIn;
    // Each window has its number: reports of a window that is no longer the
    // open one are recognised and dropped.
    std::uint64_t webViewNumber_ = 0;
    bool redirectTaken_ = false;
    // A restore reads the store before it turns loggingIn: a second one
    // started meanwhile must see it too.
    bool restoring_ = false;
    // A slow or locked store can answer a restore after the user has signed
    // in by hand: that answer, "none" or the old tokens, must not undo the
    // sign-in.
    std::uint64_t signInsStarted_ = 0;
    std::shared_ptr<AuthorizationGrant> grant_;

    LivenessGuard alive_;
    // Last, so that it goes first: the replies under way and their handlers
    // go with it.
    std::shared_ptr<NetworkHttpClient> network_;
};

}  // namespace qr
