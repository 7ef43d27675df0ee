#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudAgent.hpp"
#include "cloud/server/RecordingNavigator.hpp"
#include "support/CloudServer.hpp"
#include "support/LogCapture.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/Wait.hpp"
#include "ui/webview/WebViewHelper.hpp"

namespace qr::test {
namespace {

// The engine's start in a process of its own may take a while on a busy
// machine.
constexpr int engineMillis = 60000;

QString helperPath() {
    return QStringLiteral(QR_WEB_VIEW_HELPER_PATH);
}

std::string logText(const LogCapture& log) {
    std::string text;
    for (const std::string& line : log.lines()) {
        text += line + "\n";
    }
    return text;
}

bool processGone(std::int64_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

std::vector<std::string> queries(CloudServer& server, const std::string& route) {
    std::vector<std::string> out;
    for (const QJsonObject& request : server.requests(route)) {
        out.push_back(request.value(QLatin1String("query")).toString().toStdString());
    }
    return out;
}

// A page that goes on to /ping with `query` once its script has run.
std::string pageGoingTo(const std::string& script, const std::string& query) {
    return R"({"status":200,"contentType":"text/html","body":"<script>)" + script +
           R"(location.href = '/ping?)" + query + R"(';</script>"})";
}

TEST(WebViewHelper, SignsInThroughTheHelperStartedForTheWindow) {
    LogCapture log;
    CloudServer server;
    server.command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                               {QLatin1String("on"), true}});
    auto facility = std::make_shared<WebViewHelperFacility>(helperPath());
    RecordingNavigator navigator;
    std::vector<UserAccessState> states;
    auto store = std::make_shared<MemorySecretStore>();
    CloudAgent agent(server.settings(), store, facility);
    agent.setNavigator(&navigator);
    agent.onAccessState = [&](UserAccessState state) { states.push_back(state); };
    // Nothing of the engine runs before a window is asked for.
    EXPECT_EQ(facility->helperProcessId(), 0);

    agent.signIn();

    EXPECT_NE(facility->helperProcessId(), 0);
    ASSERT_TRUE(waitUntil([&] { return agent.loggedIn(); }, engineMillis)) << logText(log);
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    // The page was shown and its script went on; the redirect came back
    // through the program, which kept it from loading and exchanged the code.
    EXPECT_EQ(server.requests("authorize").size(), 1u);
    EXPECT_EQ(server.requests("approve").size(), 1u);
    const auto exchanges = server.requests("token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].value(QLatin1String("problems")).toArray().size(), 0);
    EXPECT_TRUE(store->values.contains("access_token"));
    ASSERT_TRUE(waitUntil([&] { return !agent.webViewOpen(); }));
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(navigator.dialogs.empty());
    EXPECT_FALSE(log.contains("The web view helper is gone"));
}

TEST(WebViewHelper, AnAddressTheProgramRefusesIsNeverLoaded) {
    CloudServer server;
    server.script("ping", "[" + pageGoingTo("", "refused=1") + "," +
                              R"({"status":200,"contentType":"text/html","body":"third"})" + "]");
    QTemporaryDir data;
    WebViewHelperFacility facility(helperPath());
    WebViewOptions options;
    options.dataFolder = data.filePath(QStringLiteral("WebView")).toStdString();
    std::unique_ptr<WebViewWindow> window = facility.open(options);
    std::vector<std::string> asked;
    window->onNavigation = [&](const std::string& address, bool mainFrame) {
        asked.push_back(address + (mainFrame ? "" : " (frame)"));
        return address.find("refused") == std::string::npos;
    };

    window->load(server.origin() + "/ping?first=1");
    ASSERT_TRUE(waitUntil(
        [&] { return !asked.empty() && asked.back().find("refused=1") != std::string::npos; },
        engineMillis));
    window->load(server.origin() + "/ping?third=1");
    ASSERT_TRUE(server.waitForRequests("ping", 2, engineMillis));

    EXPECT_EQ(asked, (std::vector<std::string>{server.origin() + "/ping?first=1",
                                               server.origin() + "/ping?refused=1",
                                               server.origin() + "/ping?third=1"}));
    EXPECT_EQ(queries(server, "ping"), (std::vector<std::string>{"first=1", "third=1"}));
}

// The helper cannot start, or ends at once: the sign-in ends signed out with
// a log line saying why, no page of the app closes, no dialog shows, and the
// next attempt meets the same end (and would start a helper again).
TEST(WebViewHelper, AHelperThatCannotRunEndsTheSignInSignedOut) {
    QTemporaryDir folder;
    const QString notExecutable = folder.filePath(QStringLiteral("not-executable"));
    {
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    }
    const QString crashing = folder.filePath(QStringLiteral("crashing"));
    {
        QFile file(crashing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nkill -SEGV $$\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Case {
        QString helper;
        std::string why;
    };
    for (const Case& c : {
             Case{folder.filePath(QStringLiteral("none")),
                  "WebViewHelperError: " + folder.filePath(QStringLiteral("none")).toStdString() +
                      " is missing"},
             Case{notExecutable,
                  "WebViewHelperError: " + notExecutable.toStdString() + " is not executable"},
             Case{QStringLiteral("/bin/true"), "WebViewHelperError: it ended with status 0"},
             Case{crashing, "WebViewHelperError: it crashed"},
         }) {
        SCOPED_TRACE(c.helper.toStdString());
        LogCapture log;
        CloudServer server;
        auto facility = std::make_shared<WebViewHelperFacility>(c.helper);
        RecordingNavigator navigator;
        std::vector<UserAccessState> states;
        auto store = std::make_shared<MemorySecretStore>();
        store->values["uid"] = "user-0";
        CloudAgent agent(server.settings(), store, facility);
        agent.setNavigator(&navigator);
        agent.onAccessState = [&](UserAccessState state) { states.push_back(state); };

        for (int attempt = 0; attempt < 2; ++attempt) {
            states.clear();
            agent.signIn();
            ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }, engineMillis));
            EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                            UserAccessState::loggedOut}));
            EXPECT_FALSE(agent.webViewOpen());
            EXPECT_FALSE(agent.loggingIn());
            EXPECT_FALSE(agent.loggedIn());
        }
        EXPECT_TRUE(log.contains("E CloudAgent : The web view window failed")) << logText(log);
        EXPECT_TRUE(log.contains("E CloudAgent : The web view window failed " + c.why));
        EXPECT_TRUE(log.contains("E WebView : The web view helper is gone " + c.why));
        EXPECT_EQ(navigator.pops, 0);
        EXPECT_TRUE(navigator.dialogs.empty());
        EXPECT_EQ(store->values, (std::map<std::string, std::string>{{"uid", "user-0"}}));
        EXPECT_TRUE(server.requests("authorize").empty());
        EXPECT_EQ(facility->helperProcessId(), 0);
    }
}

// The helper goes while the sign-in page loads: the sign-in ends signed out,
// and the next one starts a new helper and completes.
TEST(WebViewHelper, AHelperThatEndsMidSignInEndsItAndTheNextStartsAnew) {
    LogCapture log;
    CloudServer server;
    server.command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                               {QLatin1String("on"), true}});
    server.hold("authorize");
    auto facility = std::make_shared<WebViewHelperFacility>(helperPath());
    RecordingNavigator navigator;
    std::vector<UserAccessState> states;
    CloudAgent agent(server.settings(), std::make_shared<MemorySecretStore>(), facility);
    agent.setNavigator(&navigator);
    agent.onAccessState = [&](UserAccessState state) { states.push_back(state); };

    agent.signIn();
    ASSERT_TRUE(server
                    .waitForRecord(
                        [](const QJsonObject& record) {
                            return record.value(QLatin1String("kind")).toString() ==
                                   QLatin1String("held");
                        },
                        engineMillis)
                    .has_value());
    const std::int64_t first = facility->helperProcessId();
    ASSERT_NE(first, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);

    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }, engineMillis));
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedOut}));
    EXPECT_FALSE(agent.webViewOpen());
    EXPECT_TRUE(log.contains("The web view window failed"));
    EXPECT_TRUE(
        log.contains("E CloudAgent : The web view window failed WebViewHelperError: it crashed"));
    EXPECT_EQ(navigator.pops, 0);
    EXPECT_TRUE(processGone(first));

    server.release("authorize");
    states.clear();
    agent.signIn();
    const std::int64_t second = facility->helperProcessId();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(waitUntil([&] { return agent.loggedIn(); }, engineMillis));
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));
    EXPECT_EQ(navigator.pops, 1);
}

// The engine's data outlives the helper, which writes it on its way out; a
// clearing goes through the running helper, and without one the folder goes
// here, starting none.
TEST(WebViewHelper, CookiesOutliveTheHelperAndClearingReachesThem) {
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("WebView"));
    CloudServer server;
    WebViewOptions options;
    options.dataFolder = folder.toStdString();
    std::int64_t firstHelper = 0;
    {
        WebViewHelperFacility facility(helperPath());
        server.script("ping",
                      "[" + pageGoingTo("document.cookie = 'session=h1; max-age=3600';", "set=1") +
                          R"(,{"status":200,"contentType":"text/html","body":"set"}])");
        std::unique_ptr<WebViewWindow> window = facility.open(options);
        window->load(server.origin() + "/ping?start=1");
        ASSERT_TRUE(server.waitForRequests("ping", 2, engineMillis));
        firstHelper = facility.helperProcessId();
    }
    EXPECT_TRUE(processGone(firstHelper)) << "the helper ends with its facility";

    WebViewHelperFacility facility(helperPath());
    const auto seenCookies = [&](const std::string& step) {
        server.script("ping",
                      "[" + pageGoingTo("", step + "='+encodeURIComponent(document.cookie)+'") +
                          R"(,{"status":200,"contentType":"text/html","body":"seen"}])");
        const std::size_t before = server.requests("ping").size();
        std::unique_ptr<WebViewWindow> window = facility.open(options);
        window->load(server.origin() + "/ping?look=1");
        EXPECT_TRUE(server.waitForRequests("ping", before + 2, engineMillis));
        const std::vector<std::string> all = queries(server, "ping");
        return all.empty() ? std::string() : all.back();
    };
    EXPECT_EQ(seenCookies("again"), "again=session%3Dh1");

    // With the helper running (and no window open now) its engine removes
    // the folder with the profile.
    bool cleared = false;
    facility.clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
    ASSERT_TRUE(waitUntil([&] { return cleared; }, engineMillis));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(seenCookies("cleared"), "cleared=");

    // Without a helper, the folder goes all the same.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Cache")));
    WebViewHelperFacility idle(helperPath());
    cleared = false;
    idle.clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
    EXPECT_FALSE(cleared) << "done comes later";
    ASSERT_TRUE(waitUntil([&] { return cleared; }));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(idle.helperProcessId(), 0);
}

}  // namespace
}  // namespace qr::test
