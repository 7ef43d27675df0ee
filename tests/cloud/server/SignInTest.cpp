/*
 * Tests the agent's browser sign-in. The agent opens a window on the identity service's authorize
 * address and catches the redirect back to the redirect address. It then exchanges the code at the
 * token route and stores the tokens and the user. The fixture built on BrowserCloudTest shares the
 * server, agent, browser, store, navigator, recorded access states and log among the tests. Tests
 * that steer the window by hand call startWithoutRedirect first: it holds the window on the
 * sign-in page and returns the state to reuse. The last two tests check the redirect matcher and
 * the grant's values directly.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "BrowserStandIn.hpp"
#include "support/CloudTestSupport.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Splits an address's query into fully decoded key/value pairs in the order they appear, so tests
// can check both the key order and each value; an address without a query gives an empty list.
Pairs queryOf(const std::string& address) {
    Pairs out;
    for (const auto& [k, v] :
         QUrlQuery(QUrl(QString::fromStdString(address))).queryItems(QUrl::FullyDecoded)) {
        out.emplace_back(k.toStdString(), v.toStdString());
    }
    return out;
}

// Returns the first value for the key, or an empty string when the key is absent, so a missing key
// and an empty value look the same to callers.
std::string valueOf(const Pairs& pairs, const std::string& key) {
    for (const auto& [k, v] : pairs) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

class SignIn : public BrowserCloudTest {
protected:
    // The sign-in page answers without sending the window on, as when the
    // user has not yet signed in; the state is the one of its address.
    std::string startWithoutRedirect() {
        // A plain 200 page on the authorize route means no redirect follows, so the test itself
        // picks which redirect the window meets.
        server.script("authorize", R"([{"status":200,"body":"<p>sign in</p>"}])");
        agent->signIn();
        // The wait ensures the window has loaded before loads.at(0) is read; at(0) would throw on
        // an empty list.
        EXPECT_TRUE(server.waitForRequests("authorize", 1));
        return valueOf(queryOf(browser->loads.at(0)), "state");
    }

    // For example, the query "code=c-1" gives the configured redirect address followed by
    // "?code=c-1".
    std::string redirect(const std::string& query) const {
        return server.options().redirectUri + "?" + query;
    }
};

// With no scripted authorize reply the server redirects straight back, so one signIn runs the
// whole flow: window, authorize load, code exchange and storage.
TEST_F(SignIn, WindowSignsInThroughTheIdentityServiceAndCloses) {
    agent->signIn();

    ASSERT_EQ(browser->windows.size(), 1u);
    const WebViewOptions options = browser->last()->options();
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_EQ(options.title, "");
    EXPECT_EQ(options.titleBarHeight, 40);
    EXPECT_FALSE(options.maximized);
    EXPECT_FALSE(options.forgetHistoryOnClose);
    // Only the last path element of the data folder is checked, so the folders above it may vary.
    EXPECT_EQ(QUrl(QString::fromStdString(options.dataFolder)).fileName().toStdString(), "WebView");

    ASSERT_EQ(browser->loads.size(), 1u);
    const std::string& address = browser->loads[0];
    // rfind from position 0 can only match at the start, which makes this a prefix test on the
    // authorize path.
    EXPECT_EQ(address.rfind(server.origin() + "/identity/oauth2/authorize?", 0), 0u) << address;
    const Pairs query = queryOf(address);
    std::vector<std::string> keys;
    for (const auto& [k, v] : query) {
        keys.push_back(k);
    }
    // The keys are compared as an ordered list, so a reordered query fails even if every value is
    // right.
    EXPECT_EQ(keys, (std::vector<std::string>{"response_type", "client_id", "redirect_uri",
                                              "code_challenge", "code_challenge_method", "state",
                                              "scope"}));
    EXPECT_EQ(valueOf(query, "response_type"), "code");
    EXPECT_EQ(valueOf(query, "client_id"), "quillon-test-client");
    EXPECT_EQ(valueOf(query, "redirect_uri"), "http://127.0.0.1:1/signed-in");
    EXPECT_EQ(valueOf(query, "code_challenge_method"), "S256");
    // The scope keeps a comma and two spaces between names and is compared exactly as sent.
    EXPECT_EQ(valueOf(query, "scope"), "profile,  devices,  devices_control,  wrbcloud_workers");
    // 128 random bits, not a clock reading.
    const std::string state = valueOf(query, "state");
    // 128 bits need 22 six-bit base64url characters (21 hold only 126), with no padding
    // characters.
    EXPECT_EQ(state.size(), 22u);
    EXPECT_EQ(
        state.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);

    // The exchange finishes asynchronously, so the test waits for loggedIn before checking the
    // recorded states.
    ASSERT_TRUE(waitUntil([&] { return agent->loggedIn(); }));
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    EXPECT_FALSE(agent->loggingIn());

    // The server checked the S256 challenge against the verifier.
    const auto exchanges = server.requests("token");
    ASSERT_EQ(exchanges.size(), 1u);
    // A status of 200 and an empty problems list together mean the exchange passed the server's
    // checks.
    EXPECT_EQ(exchanges[0].value(QLatin1String("status")).toInt(), 200);
    EXPECT_EQ(exchanges[0].value(QLatin1String("problems")).toArray().size(), 0);

    // The redirect was taken, never loaded.
    ASSERT_EQ(browser->refused.size(), 1u);
    // The refused address is the redirect with its query, so the code reached the agent without
    // the page being fetched.
    EXPECT_EQ(browser->refused[0].rfind("http://127.0.0.1:1/signed-in?", 0), 0u);
    // No fetched address may contain the redirect's host and port, so the redirect never went over
    // the network.
    for (const std::string& fetched : browser->fetched) {
        EXPECT_EQ(fetched.find("127.0.0.1:1/"), std::string::npos) << fetched;
    }

    // Tokens and the user are stored; the window and its page are closed.
    const std::string issued = lastIssuedAccessToken();
    EXPECT_EQ(store->value("access_token"), issued);
    EXPECT_TRUE(store->value("refresh_token").has_value());
    EXPECT_EQ(store->value("uid"), "user-1");
    EXPECT_EQ(store->value("role"), "admin");
    ASSERT_TRUE(agent->user().has_value());
    EXPECT_EQ(agent->user()->displayName, "Ada L");
    EXPECT_EQ(agent->client()->credentials().accessToken, issued);
    EXPECT_FALSE(agent->webViewOpen());
    EXPECT_EQ(browser->last(), nullptr);
    // One pop means the sign-in page left the navigator once; no dialogs means no error was shown.
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(navigator.dialogs.empty());
}

// One bad-redirect case: name labels the instance, and logged is a piece the agent's last log line
// must contain.
struct BadRedirect {
    std::string name;
    // The redirect's query; "{state}" stands for the sign-in's own state.
    std::string query;
    std::string logged;
};

class SignInRefused : public SignIn, public ::testing::WithParamInterface<BadRedirect> {};

TEST_P(SignInRefused, ReportsLoggedOutKeepsTheWindowAndTakesNoSecondRedirect) {
    const std::string state = startWithoutRedirect();
    std::string query = GetParam().query;
    // Only the first "{state}" is replaced, and 7 is its length; cases without the placeholder
    // keep their query as written.
    if (const auto at = query.find("{state}"); at != std::string::npos) {
        query.replace(at, 7, state);
    }

    browser->last()->navigate(redirect(query));
    // Two states means loggingIn from the start plus the one the bad redirect produced.
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));

    EXPECT_EQ(states[1], UserAccessState::loggedOut);
    EXPECT_FALSE(agent->loggingIn());
    EXPECT_FALSE(agent->loggedIn());
    EXPECT_TRUE(agent->webViewOpen());
    EXPECT_EQ(navigator.pops, 0);
    EXPECT_TRUE(navigator.dialogs.empty());
    // A refused redirect builds no client.
    EXPECT_EQ(agent->client(), nullptr);
    ASSERT_FALSE(log.lines().empty());
    const std::string last = log.lines().back();
    EXPECT_NE(last.find("CloudAgent"), std::string::npos) << last;
    EXPECT_NE(last.find("Error while creating new client"), std::string::npos) << last;
    EXPECT_NE(last.find(GetParam().logged), std::string::npos) << last;

    // The window's one redirect has been used: a later one is not loaded and
    // ends nothing. The refusal is immediate; an exchange it set off would
    // reach the server before the ping that follows.
    browser->last()->navigate(redirect("code=late&state=" + state));
    // refused reaches 2 as soon as navigate returns, so the second redirect was refused at once
    // instead of loaded.
    EXPECT_EQ(browser->refused.size(), 2u);
    ping();
    EXPECT_EQ(states.size(), 2u);
    EXPECT_TRUE(server.requests("token").empty());
    EXPECT_EQ(browser->refused.size(), 2u);
}

// The last argument names each instance after its case, for example WrongState or NoCode, in place
// of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInRefused,
    ::testing::Values(BadRedirect{"WrongState", "code=c-1&state=not-the-state", "\"state\""},
                      BadRedirect{"NoState", "code=c-1", "\"state\""},
                      BadRedirect{"ErrorParameter",
                                  "error=access_denied&error_description=No&state={state}",
                                  "access_denied"},
                      BadRedirect{"NoCode", "state={state}", "\"code\""}),
    [](const auto& c) { return c.param.name; });

// The token route refuses with invalid_grant, so the exchange set off by the automatic redirect
// fails. The agent reports loggedOut, keeps the window and stores no access token.
TEST_F(SignIn, RefusedExchangeReportsLoggedOut) {
    server.script("token", R"([{"status":400,"body":"{\"error\":\"invalid_grant\"}",
                               "contentType":"application/json"}])");
    agent->signIn();

    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states[1], UserAccessState::loggedOut);
    EXPECT_TRUE(agent->webViewOpen());
    EXPECT_FALSE(store->value("access_token").has_value());
    EXPECT_NE(log.lines().back().find("invalid_grant"), std::string::npos);
}

TEST_F(SignIn, SecondSignInWhileTheWindowIsOpenMakesANewGrantAndLoadsNothing) {
    const std::string firstState = startWithoutRedirect();
    const auto firstGrant = agent->grant();

    // A second signIn with the window still open replaces the grant and reports loggingIn again,
    // but opens no window and loads no page.
    agent->signIn();

    EXPECT_NE(agent->grant(), firstGrant);
    EXPECT_EQ(browser->windows.size(), 1u);
    EXPECT_EQ(browser->loads.size(), 1u);
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggingIn}));

    // The old page's redirect now meets the new grant, whose state differs.
    browser->last()->navigate(redirect("code=c-1&state=" + firstState));
    ASSERT_TRUE(waitUntil([&] { return states.size() == 3; }));
    EXPECT_EQ(states[2], UserAccessState::loggedOut);
    EXPECT_NE(log.lines().back().find("\"state\""), std::string::npos);
    // The state mismatch is caught before any exchange, so the token route is never called.
    EXPECT_TRUE(server.requests("token").empty());
}

TEST_F(SignIn, ClosingTheWindowByHandClosesThePageAndKeepsTheState) {
    startWithoutRedirect();

    // A close by the user pops the page but does not end the sign-in: the agent stays loggingIn
    // and reports no new state.
    browser->last()->closeByUser();

    EXPECT_FALSE(agent->webViewOpen());
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(agent->loggingIn());
    EXPECT_EQ(states, std::vector<UserAccessState>{UserAccessState::loggingIn});

    // A new sign-in gets a window again.
    agent->signIn();
    EXPECT_EQ(browser->windows.size(), 2u);
    EXPECT_EQ(browser->loads.size(), 2u);
}

TEST_F(SignIn, AddressesThatOnlyStartLikeTheRedirectAreLoaded) {
    const std::string state = startWithoutRedirect();

    // This shares the redirect's prefix but not its path, so the window loads it normally.
    browser->last()->navigate("http://127.0.0.1:1/signed-in-elsewhere?code=c&state=" + state);
    // Here the redirect appears only inside the query of a server address; the ping request
    // arriving shows this load went through.
    browser->last()->navigate(server.origin() + "/ping?next=http://127.0.0.1:1/signed-in");
    ASSERT_TRUE(server.waitForRequests("ping", 1));

    EXPECT_TRUE(browser->refused.empty());
    EXPECT_EQ(states.size(), 1u);
    EXPECT_TRUE(agent->webViewOpen());
}

TEST_F(SignIn, NoAuthorizationAddressShowsTheErrorDialog) {
    // With an empty identity service address, no authorize address can be built. A new agent is
    // made from the changed settings and wired to the same navigator and state list.
    CloudSettings settings = server.settings();
    settings.identityServiceAddress = "";
    agent = std::make_unique<CloudAgent>(settings, store, browser);
    agent->setNavigator(&navigator);
    agent->onAccessState = [this](UserAccessState state) { states.push_back(state); };

    agent->signIn();

    EXPECT_TRUE(browser->windows.empty());
    ASSERT_EQ(navigator.dialogs.size(), 1u);
    EXPECT_EQ(navigator.dialogs[0],
              (MessageDialogContent{"Error", "Something went bad. Please try again."}));
    // The dialog is the only report: the agent stays loggingIn and records no further state.
    EXPECT_TRUE(agent->loggingIn());
    EXPECT_EQ(states, std::vector<UserAccessState>{UserAccessState::loggingIn});
    EXPECT_EQ(linesWith("Error while getting request authorization").size(), 1u);
}

// Scheme case and a fragment do not matter and a query is allowed. The path must match exactly,
// including case, as must the port, scheme and host, and no user info may appear.
TEST(RedirectAddress, OnlyTheSameSchemeHostPortAndPathCount) {
    struct Case {
        const char* address;
        bool expected;
    };
    const std::string redirect = "http://127.0.0.1:1/signed-in";
    for (const Case& c : {
             Case{"http://127.0.0.1:1/signed-in", true},
             Case{"http://127.0.0.1:1/signed-in?code=a&state=b", true},
             Case{"HTTP://127.0.0.1:1/signed-in#x", true},
             Case{"http://127.0.0.1:1/signed-in-evil?code=a", false},
             Case{"http://127.0.0.1:1/signed-in/more", false},
             Case{"http://127.0.0.1:1/Signed-In", false},
             Case{"http://127.0.0.1:2/signed-in", false},
             Case{"https://127.0.0.1:1/signed-in", false},
             Case{"http://127.0.0.1.evil.test:1/signed-in", false},
             Case{"http://user@127.0.0.1:1/signed-in", false},
             Case{"http://evil.test/?r=http://127.0.0.1:1/signed-in", false},
             Case{"", false},
         }) {
        EXPECT_EQ(isRedirectAddress(c.address, redirect), c.expected) << c.address;
    }
    // An explicit default port matches a redirect that leaves it out, and a "/" path matches a
    // redirect with no path.
    EXPECT_TRUE(isRedirectAddress("https://app.test:443/cb?code=1", "https://app.test/cb"));
    EXPECT_TRUE(isRedirectAddress("https://app.test/?code=1", "https://app.test"));
    // A redirect that does not parse as an address matches nothing.
    EXPECT_FALSE(isRedirectAddress("quillon://cb", "not an address"));
}

TEST(AuthorizationGrantValues, ChallengeIsS256OfTheVerifierAndStatesDiffer) {
    // The example pair of the PKCE standard.
    EXPECT_EQ(AuthorizationGrant::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The verifier's length is fixed at 43 characters.
    EXPECT_EQ(AuthorizationGrant::makeCodeVerifier().size(), 43u);
    const std::string a = AuthorizationGrant::makeState();
    const std::string b = AuthorizationGrant::makeState();
    EXPECT_EQ(a.size(), 22u);
    // Two calls in a row give different states, so the state cannot be a value that repeats.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace qr::test
