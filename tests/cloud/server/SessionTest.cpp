#include <gtest/gtest.h>

#include "BrowserStandIn.hpp"
#include "support/CloudTestSupport.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class Session : public BrowserCloudTest {
protected:
    // A fatal ASSERT inside a helper returns only from the helper, so the calling test carries on
    // after a timeout.
    void restore() {
        bool finished = false;
        agent->restoreSession([&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }

    void signOut(CloudAgent::SignOutOptions options) {
        bool finished = false;
        agent->signOut(options, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
};

TEST_F(Session, StoredTokensAndUserSignInWithoutAnyRequest) {
    storeUser();

    restore();

    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    EXPECT_TRUE(agent->loggedIn());
    EXPECT_FALSE(agent->loggingIn());
    ASSERT_NE(agent->client(), nullptr);
    EXPECT_EQ(agent->client()->credentials().accessToken, seedAccess);
    EXPECT_EQ(agent->client()->credentials().refreshToken, seedRefresh);
    ASSERT_TRUE(agent->user().has_value());
    // Only the fields kept in the store are set; the others keep their defaults.
    CloudUser expected;
    expected.uid = "user-1";
    expected.displayName = "Ada L";
    expected.email = "ada@example.test";
    expected.role = UserRoleType::admin;
    EXPECT_EQ(*agent->user(), expected);
    // The restore made no request, so the only route is the ping.
    ping();
    EXPECT_EQ(routes(), std::vector<std::string>{"ping"});
}

TEST_F(Session, NoStoredTokenIsLoggedOut) {
    restore();

    // With no stored token the state goes straight to loggedOut, with no loggingIn first.
    EXPECT_EQ(states, std::vector<UserAccessState>{UserAccessState::loggedOut});
    EXPECT_EQ(agent->client(), nullptr);
    EXPECT_FALSE(agent->user().has_value());
}

TEST_F(Session, WithoutStoredUserTheUserIsFetchedFirst) {
    server.addToken(seedAccess, seedRefresh);
    // Tokens but no user keys, so the restore has to fetch the user.
    store->values = {{"access_token", seedAccess}, {"refresh_token", seedRefresh}};

    restore();

    EXPECT_EQ(routes(), std::vector<std::string>{"userInfo"});
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    ASSERT_TRUE(agent->user().has_value());
    EXPECT_EQ(agent->user()->uid, "user-1");
    EXPECT_EQ(store->value("uid"), "user-1");
    EXPECT_EQ(store->value("displayName"), "Ada L");
    EXPECT_EQ(store->value("email"), "ada@example.test");
    EXPECT_EQ(store->value("role"), "admin");
}

TEST_F(Session, FailedUserFetchStillSignsIn) {
    server.addToken(seedAccess, seedRefresh);
    store->values = {{"access_token", seedAccess}, {"refresh_token", seedRefresh}};
    // The user fetch fails with a 500, yet the states still reach loggedIn, with no user and no
    // uid stored.
    server.script("userInfo", R"([{"status":500,"body":"{}"}])");

    restore();

    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    EXPECT_FALSE(agent->user().has_value());
    EXPECT_FALSE(store->value("uid").has_value());
}

TEST_F(Session, StoredRoleThatTheNewUserLacksIsDeleted) {
    server.addToken(seedAccess, seedRefresh);
    // The stored role and email belong to the earlier user. The new reply has a null role and no
    // email, so both keys must go.
    store->values = {{"access_token", seedAccess},
                     {"refresh_token", seedRefresh},
                     {"role", "admin"},
                     {"email", "old@example.test"}};
    server.script("userInfo", R"([{"status":200,"contentType":"application/json",
        "body":"{\"data\":{\"user\":{\"uid\":\"user-2\",\"displayName\":\"Bo\",\"role\":null}}}"}])");

    restore();

    EXPECT_EQ(store->value("uid"), "user-2");
    EXPECT_FALSE(store->value("role").has_value());
    EXPECT_FALSE(store->value("email").has_value());
}

TEST_F(Session, SecondRestoreWhileOneRunsDoesNothing) {
    storeUser();

    // The first restore has no callback, and the second starts while the first is still running.
    agent->restoreSession({});
    restore();

    ASSERT_TRUE(waitUntil([&] { return agent->loggedIn(); }));
    // Only one loggingIn and loggedIn pair, so the second restore added nothing.
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
}

// A slow or locked keyring answers the restore of the start only after the
// user has signed in in the window: whatever it answers then, "none" or the
// tokens of an earlier account, the new sign-in stays.
TEST_F(Session, ARestoreAnsweredAfterASignInStartedChangesNothing) {
    struct Case {
        const char* what;
        bool storedBefore;
        // The tokens are answered before the window opens, the user after.
        bool tokensBeforeSignIn;
        std::vector<UserAccessState> states;
    };
    // In the third case the tokens are read before the sign-in and the user keys after it, which
    // adds a second loggingIn.
    const Case cases[] = {
        {"nothing stored", false, false, {UserAccessState::loggingIn, UserAccessState::loggedIn}},
        {"old tokens stored", true, false, {UserAccessState::loggingIn, UserAccessState::loggedIn}},
        {"old tokens read, the old user still due",
         true,
         true,
         {UserAccessState::loggingIn, UserAccessState::loggingIn, UserAccessState::loggedIn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeAgent();
        agent->setNavigator(&navigator);
        states.clear();
        store->values.clear();
        if (c.storedBefore) {
            store->values = {{"access_token", "at-old-0a1b"},
                             {"refresh_token", "rt-old-2c3d"},
                             {"uid", "user-old"},
                             {"displayName", "Old Name"},
                             {"email", "old@example.test"},
                             {"role", "admin"}};
        }
        // While holdReads is set, each store read waits until releaseReads.
        store->holdReads = true;
        bool restored = false;
        agent->restoreSession([&] { restored = true; });
        ASSERT_TRUE(waitUntil([&] { return store->heldReadCount() > 0; }));
        if (c.tokensBeforeSignIn) {
            // The store answers one key at a time, up to the first of the user.
            ASSERT_TRUE(waitUntil([&] {
                if (!states.empty()) {
                    return true;
                }
                store->releaseReads();
                return false;
            }));
            ASSERT_EQ(store->heldReadCount(), 1u);
        }

        // Signs in while the restore is still waiting on the store.
        agent->signIn();
        ASSERT_TRUE(waitUntil([&] { return agent->loggedIn(); }));
        const std::string issued = lastIssuedAccessToken();
        ASSERT_EQ(store->value("access_token"), issued);
        // The restore has not finished, because its reads are still held.
        EXPECT_FALSE(restored);

        // Stops holding and releases every queued read so the restore can finish.
        store->holdReads = false;
        store->releaseReads();
        ASSERT_TRUE(waitUntil([&] { return restored; }));
        EXPECT_EQ(states, c.states);
        EXPECT_TRUE(agent->loggedIn());
        EXPECT_FALSE(agent->loggingIn());
        ASSERT_NE(agent->client(), nullptr);
        EXPECT_EQ(agent->client()->credentials().accessToken, issued);
        ASSERT_TRUE(agent->user().has_value());
        EXPECT_EQ(agent->user()->uid, "user-1");
        EXPECT_EQ(agent->user()->displayName, "Ada L");
        EXPECT_EQ(store->value("access_token"), issued);
        EXPECT_EQ(store->value("uid"), "user-1");
    }
}

// The restore of the start has tokens but no user, and its fetch of the user
// is slow; meanwhile the user signs in as someone else in the window. The
// late reply, the earlier account's user, neither replaces the new user nor
// is stored in its place.
TEST_F(Session, ARestoresUserReplyAfterASignInStartedNeitherReplacesNorStoresTheUser) {
    server.addToken(seedAccess, seedRefresh);
    store->values = {{"access_token", seedAccess}, {"refresh_token", seedRefresh}};
    // Holds the restore's user fetch so it is still pending when the sign-in happens.
    server.hold("userInfo", 1);
    bool restored = false;
    agent->restoreSession([&] { restored = true; });
    ASSERT_TRUE(server.waitForHeld());

    agent->signIn();
    ASSERT_TRUE(waitUntil([&] { return agent->loggedIn(); }));
    ASSERT_EQ(store->value("uid"), "user-1");
    // The earlier account's user is scripted as the userInfo reply before the held request is
    // released.
    server.script("userInfo", R"([{"status":200,"contentType":"application/json",
        "body":"{\"data\":{\"user\":{\"uid\":\"user-old\",\"displayName\":\"Old\",\"role\":null}}}"}])");
    server.release("userInfo");
    ASSERT_TRUE(waitUntil([&] { return restored; }));

    // One user fetch from the restore and one from the sign-in.
    EXPECT_EQ(server.requests("userInfo").size(), 2u);
    EXPECT_EQ(states,
              (std::vector<UserAccessState>{UserAccessState::loggingIn, UserAccessState::loggingIn,
                                            UserAccessState::loggedIn}));
    EXPECT_TRUE(agent->loggedIn());
    ASSERT_TRUE(agent->user().has_value());
    EXPECT_EQ(agent->user()->uid, "user-1");
    EXPECT_EQ(agent->user()->displayName, "Ada L");
    EXPECT_EQ(store->value("uid"), "user-1");
    EXPECT_EQ(store->value("displayName"), "Ada L");
    EXPECT_EQ(store->value("email"), "ada@example.test");
    EXPECT_EQ(store->value("role"), "admin");
    EXPECT_EQ(store->value("access_token"), lastIssuedAccessToken());
}

TEST_F(Session, SignOutRevokesOnceClearsTheBrowserAndForgetsAllSixKeys) {
    signIn();

    signOut({.revoke = true, .clearWebViewCache = true});

    EXPECT_EQ(states, std::vector<UserAccessState>{UserAccessState::loggedOut});
    EXPECT_TRUE(store->values.empty());
    EXPECT_EQ(agent->client(), nullptr);
    EXPECT_FALSE(agent->user().has_value());
    // One clear, of the web view's data folder.
    EXPECT_EQ(browser->clearedFolders, std::vector<std::string>{webViewDataFolder()});

    ASSERT_TRUE(server.waitForRequests("signout", 1));
    const QJsonObject revoke = server.requests("signout")[0];
    EXPECT_EQ(revoke.value(QLatin1String("problems")).toArray().size(), 0)
        << text(revoke.value(QLatin1String("problems")));
    const Pairs params = pairsOf(revoke.value(QLatin1String("params")));
    Pairs scopes;
    for (const auto& p : params) {
        if (p.first == "scope") {
            scopes.push_back(p);
        }
    }
    // Each scope goes as its own parameter, and every scope but the last ends in ", ". The test
    // pins that exact form.
    EXPECT_EQ(scopes, (Pairs{{"scope", "profile, "},
                             {"scope", "devices, "},
                             {"scope", "devices_control, "},
                             {"scope", "wrbcloud_workers"}}));

    // The next start is signed out.
    makeAgent();
    states.clear();
    restore();
    EXPECT_EQ(states, std::vector<UserAccessState>{UserAccessState::loggedOut});
}

TEST_F(Session, RefusedRevokeIsNeitherRefreshedNorRepeated) {
    signIn();
    // Two 401s are scripted, so a refresh or a repeat would be answered and show up in routes.
    server.script("signout", R"([{"status":401,"body":"{}"},{"status":401,"body":"{}"}])");

    signOut({.revoke = true, .clearWebViewCache = false});
    ASSERT_TRUE(server.waitForRequests("signout", 1));
    ping();

    // One signout and no refresh or second signout before the ping.
    EXPECT_EQ(routes(), (std::vector<std::string>{"signout", "ping"}));
    // clearWebViewCache is false, so no folder is cleared.
    EXPECT_TRUE(browser->clearedFolders.empty());
    EXPECT_TRUE(store->values.empty());
}

TEST_F(Session, RevokeWithExpiredCredentialsGoesOutWithoutARefresh) {
    // An expirationMillis of 1000 gives credentials that are already expired at sign-out.
    signIn(/*expiredAtServer=*/false, /*withRefreshToken=*/true,
           /*expirationMillis=*/std::int64_t{1000});

    signOut({.revoke = true, .clearWebViewCache = false});
    ASSERT_TRUE(server.waitForRequests("signout", 1));
    ping();

    EXPECT_EQ(routes(), (std::vector<std::string>{"signout", "ping"}));
    const QJsonObject revoke = server.requests("signout")[0];
    const Pairs params = pairsOf(revoke.value(QLatin1String("params")));
    // Both the token parameter and the Bearer header carry the original access token, not a
    // refreshed one.
    EXPECT_EQ(params.at(0), (std::pair<std::string, std::string>{"token", seedAccess}));
    EXPECT_EQ(text(revoke.value(QLatin1String("headers"))
                       .toObject()
                       .value(QLatin1String("authorization"))),
              std::string("Bearer ") + seedAccess);
}

TEST_F(Session, SignOutWithoutRevokeSendsNothing) {
    signIn();

    signOut({.revoke = false, .clearWebViewCache = false});
    ping();

    EXPECT_EQ(routes(), std::vector<std::string>{"ping"});
    EXPECT_TRUE(store->values.empty());
}

TEST_F(Session, DeleteAccountWhileSignedOutDoesNothing) {
    bool finished = false;
    agent->deleteAccount([&] { finished = true; });

    // Checked right away, without waiting, because the callback has already run synchronously.
    EXPECT_TRUE(finished);
    EXPECT_TRUE(browser->windows.empty());
    EXPECT_TRUE(navigator.dialogs.empty());
}

TEST_F(Session, AccountDeletionPageOnlyClosesItsWindowOnTheRedirect) {
    signIn();
    // Records the access states from here on; the deletion is expected to change none.
    agent->onAccessState = [this](UserAccessState state) { states.push_back(state); };

    agent->deleteAccount({});

    ASSERT_EQ(browser->loads.size(), 1u);
    // The token, client id and redirect URI travel as query values, and the redirect URI is
    // percent-encoded.
    EXPECT_EQ(browser->loads[0], server.origin() + "/account/delete-account/?token=" + seedAccess +
                                     "&client_id=quillon-test-client"
                                     "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fsigned-in");
    EXPECT_TRUE(browser->last()->options().forgetHistoryOnClose);
    ASSERT_TRUE(server.waitForRequests("deleteAccount", 1));
    EXPECT_EQ(server.requests("deleteAccount")[0].value(QLatin1String("problems")).toArray().size(),
              0);

    // What the page's script does once the account is gone.
    browser->last()->navigate(server.options().redirectUri + "?deleted=1");
    ASSERT_TRUE(waitUntil([&] { return !agent->webViewOpen(); }));

    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(agent->loggedIn() == false && agent->client() != nullptr);
    ping();
    // The redirect URI points at port 1, not at the test server, so whatever the window does with
    // it never shows among the routes.
    EXPECT_EQ(routes(), (std::vector<std::string>{"deleteAccount", "ping"}));
    // The address with the token is in no log line (checked for every test
    // at its end).
}

TEST(AccountDeletionAddress, EveryValueIsPercentEncoded) {
    CloudSettings settings;
    settings.accountDeletionAddress = "https://account.example.test/";
    settings.clientIdentifier = "client id&x=1";
    // Every reserved character in the three values is escaped, for example "&" %26, "=" %3D, " "
    // %20, "+" %2B, "/" %2F, ":" %3A, "?" %3F.
    EXPECT_EQ(accountDeletionUrl(settings, "a&b=c d+/", "quillon://signed-in?x=1"),
              "https://account.example.test/delete-account/?token=a%26b%3Dc%20d%2B%2F"
              "&client_id=client%20id%26x%3D1&redirect_uri=quillon%3A%2F%2Fsigned-in%3Fx%3D1");
}

}  // namespace
}  // namespace qr::test
