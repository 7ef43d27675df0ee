#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "cloud/CloudAgent.hpp"
#include "cloud/server/RecordingNavigator.hpp"
#include "cloud/webview/TestDataFolder.hpp"
#include "core/SecureStorage.hpp"
#include "support/AgentServer.hpp"
#include "support/CloudServer.hpp"
#include "support/LogCapture.hpp"
#include "support/Wait.hpp"
#include "ui/webview/WebEngineFacility.hpp"
#include "ui/webview/WebViewTitleBar.hpp"
#include "ui/webview/WebViewWidget.hpp"

namespace qr::test {
namespace {

std::optional<std::string> readStored(SecretStore& store, const std::string& key) {
    bool finished = false;
    std::optional<std::string> out;
    store.read(key, [&](std::optional<std::string> value) {
        out = std::move(value);
        finished = true;
    });
    EXPECT_TRUE(waitUntil([&] { return finished; }, 20000));
    return out;
}

// Windows go with deleteLater, which only an event loop of the program's own
// carries out: the tests wait like one.
bool waitForClosedWindow(const WebEngineFacility& facility, int timeoutMillis = 10000) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return facility.openWidget() == nullptr;
        },
        timeoutMillis);
}

// The text a page script leaves in the title, once it is there.
std::string waitForTitle(QWebEnginePage* page, const QString& prefix, int timeoutMillis = 30000) {
    std::string title;
    waitUntil(
        [&] {
            title = page->title().toStdString();
            return page->title().startsWith(prefix);
        },
        timeoutMillis);
    return title;
}

// A window on `folder` loading a page of `server` that sets the cookie
// session=`value` and then shows "cookie:" and the page's cookies as its title.
std::unique_ptr<WebViewWindow> openCookiePage(WebEngineFacility& facility, CloudServer& server,
                                              const QString& folder, const std::string& value) {
    server.script(
        "ping",
        R"([{"status":200,"contentType":"text/html","body":
        "<script>document.cookie = 'session=)" +
            value +
            R"(; max-age=3600'; document.title = 'cookie:' + document.cookie;</script>"}])");
    WebViewOptions options;
    options.dataFolder = folder.toStdString();
    std::unique_ptr<WebViewWindow> window = facility.open(options);
    window->load(server.origin() + "/ping");
    return window;
}

TEST(WebViewWindow, SignsInAtTheServerAndStoresTheTokensInTheKeyring) {
    LogCapture log;
    CloudServer server;
    server.command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                               {QLatin1String("on"), true}});
    auto facility = std::make_shared<WebEngineFacility>();
    RecordingNavigator navigator;
    std::vector<UserAccessState> states;
    CloudAgent agent(server.settings(), nullptr, facility);
    agent.setNavigator(&navigator);
    agent.onAccessState = [&](UserAccessState state) { states.push_back(state); };

    agent.signIn();

    WebViewWidget* widget = facility->openWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(1280, 720));
    EXPECT_EQ(widget->windowTitle(), QString());
    EXPECT_EQ(widget->titleBarHeight(), 40);
    EXPECT_FALSE(widget->isMaximized());
    EXPECT_TRUE(widget->isVisible());
    const QString folder = QString::fromStdString(webViewDataFolder());
    EXPECT_TRUE(folder.endsWith(QLatin1String("/WebView")));
    EXPECT_EQ(widget->profile()->persistentStoragePath(), folder);
    EXPECT_TRUE(widget->profile()->cachePath().startsWith(folder + QLatin1Char('/')));
    EXPECT_FALSE(widget->profile()->isOffTheRecord());

    std::vector<std::string> shown;
    QObject::connect(widget->page(), &QWebEnginePage::urlChanged, widget,
                     [&](const QUrl& url) { shown.push_back(url.toString().toStdString()); });

    ASSERT_TRUE(waitUntil([&] { return agent.loggedIn(); }, 60000))
        << "requests: " << server.requests().size();
    EXPECT_EQ(states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                    UserAccessState::loggedIn}));

    // The page was shown, its script went on, the server redirected: the
    // redirect address itself was never shown.
    ASSERT_EQ(server.requests("authorize").size(), 1u);
    ASSERT_EQ(server.requests("approve").size(), 1u);
    const auto exchanges = server.requests("token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].value(QLatin1String("problems")).toArray().size(), 0);
    for (const std::string& url : shown) {
        EXPECT_EQ(url.find("127.0.0.1:1/"), std::string::npos) << url;
    }

    // The window closed, and its page with it, once.
    ASSERT_TRUE(waitForClosedWindow(*facility));
    EXPECT_FALSE(agent.webViewOpen());
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(navigator.dialogs.empty());

    std::string issued;
    for (const QJsonObject& r : exchanges) {
        issued = text(r.value(QLatin1String("issued")).toObject().value(QLatin1String("at")));
    }
    SecureStorage keyring;
    EXPECT_EQ(readStored(keyring, "access_token"), issued);
    EXPECT_TRUE(readStored(keyring, "refresh_token").has_value());
    EXPECT_EQ(readStored(keyring, "uid"), "user-1");
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(issued), std::string::npos) << line;
    }
    // Still one close, after the keyring reads have run the loop a while.
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_TRUE(navigator.dialogs.empty());
}

TEST(WebViewWindow, RefusesPopUpsAndPermissions) {
    CloudServer server;
    server.script("ping", R"([{"status":200,"contentType":"text/html","body":
        "<script>var w = window.open('about:blank', '_blank');document.title = 'popup:' + (w ? 'opened' : 'refused');Notification.requestPermission().then(function (p) { document.title += ' notify:' + p; });</script>"}])");
    TestDataFolder data;
    WebEngineFacility facility;
    WebViewOptions options;
    options.dataFolder = data.filePath(QStringLiteral("WebView")).toStdString();
    std::unique_ptr<WebViewWindow> window = facility.open(options);
    const int topLevels = static_cast<int>(QApplication::topLevelWidgets().size());
    int asked = 0;
    QObject::connect(facility.openWidget()->page(), &QWebEnginePage::featurePermissionRequested,
                     facility.openWidget(), [&] { ++asked; });

    window->load(server.origin() + "/ping");

    const std::string title =
        waitForTitle(facility.openWidget()->page(), QStringLiteral("popup:refused notify:"));
    EXPECT_EQ(title, "popup:refused notify:denied");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels);
    window.reset();
    EXPECT_TRUE(waitForClosedWindow(facility));
}

TEST(WebViewWindow, NeverAcceptsACertificateError) {
    // An https server on loopback whose certificate nobody vouches for.
    TestCertificate certificate;
    AgentServer::Options serverOptions;
    serverOptions.certificate = &certificate;
    AgentServer server(serverOptions);
    TestDataFolder data;
    WebEngineFacility facility;
    WebViewOptions options;
    options.dataFolder = data.filePath(QStringLiteral("WebView")).toStdString();
    std::unique_ptr<WebViewWindow> window = facility.open(options);
    QWebEnginePage* page = facility.openWidget()->page();
    int errors = 0;
    std::optional<bool> loaded;
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [&](const QWebEngineCertificateError&) { ++errors; });
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool ok) { loaded = ok; });

    window->load(server.url() + "/agent/socket.io/?EIO=4&transport=polling");

    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 30000));
    EXPECT_FALSE(*loaded);
    EXPECT_GE(errors, 1);
    window.reset();
    EXPECT_TRUE(waitForClosedWindow(facility));
}

TEST(WebViewWindow, ClearingWithoutAWindowRemovesTheFolderAndWithOneForgetsCookies) {
    TestDataFolder data;
    const QString folder = data.filePath(QStringLiteral("WebView"));
    WebEngineFacility facility;
    {
        CloudServer server;
        server.script("ping", R"([{"status":200,"contentType":"text/html","body":
            "<script>document.cookie = 'session=s1; max-age=3600'; document.title = 'cookie:' + document.cookie;</script>"}])");
        WebViewOptions options;
        options.dataFolder = folder.toStdString();
        std::unique_ptr<WebViewWindow> window = facility.open(options);
        // The cookies the store holds, as its signals tell, while the window
        // lives (the store outlives it).
        int cookies = 0;
        QWebEngineCookieStore* store = facility.openWidget()->profile()->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, facility.openWidget(),
                         [&] { ++cookies; });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, facility.openWidget(),
                         [&] { --cookies; });
        window->load(server.origin() + "/ping");
        EXPECT_EQ(waitForTitle(facility.openWidget()->page(), QStringLiteral("cookie:")),
                  "cookie:session=s1");
        ASSERT_TRUE(waitUntil([&] { return cookies == 1; }));

        bool cleared = false;
        int cookiesWhenCleared = -1;
        facility.clearBrowsingData(folder.toStdString(), [&] {
            cleared = true;
            cookiesWhenCleared = cookies;
        });
        // The facility ends the clearing by its own deadline at the latest.
        ASSERT_TRUE(waitUntil([&] { return cleared; },
                              WebEngineFacility::cookieDeletionTimeoutMillis + 20000));
        // Done is reported once the store has let go of the cookie.
        EXPECT_EQ(cookiesWhenCleared, 0);

        // A page no longer sees it. The engine renews the profile's network
        // link when its cache clearing ends and drops a load under way at
        // that moment without a word, so the page is asked for again until a
        // load gets through; every answer is the same page.
        const std::string after =
            R"({"status":200,"contentType":"text/html","body":"<script>document.title = 'after:' + document.cookie;</script>"})";
        std::string replies = after;
        for (int i = 1; i < 10; ++i) {
            replies += "," + after;
        }
        server.script("ping", "[" + replies + "]");
        std::string title;
        for (int attempt = 0; attempt < 10 && title.rfind("after:", 0) != 0; ++attempt) {
            window->load(server.origin() + "/ping");
            title = waitForTitle(facility.openWidget()->page(), QStringLiteral("after:"), 3000);
        }
        EXPECT_EQ(title, "after:");
    }
    ASSERT_TRUE(waitForClosedWindow(facility));
    ASSERT_TRUE(QDir(folder).exists());

    bool cleared = false;
    facility.clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
    ASSERT_TRUE(waitUntil([&] { return cleared; }));
    EXPECT_FALSE(QDir(folder).exists());
}

// The closed window's profile goes with the folder, and writes on its way out
// from the engine's threads, for a while and without telling when it is done:
// its cookies, its network state, its HTTP cache. None of it may bring the
// folder back, not even when the clearing follows the window at once.
TEST(WebViewWindow, NothingBringsTheClearedFolderBackForThreeSeconds) {
    TestDataFolder data;
    const QString folder = data.filePath(QStringLiteral("WebView"));
    WebEngineFacility facility;
    CloudServer server;
    {
        std::unique_ptr<WebViewWindow> window = openCookiePage(facility, server, folder, "s3");
        ASSERT_EQ(waitForTitle(facility.openWidget()->page(), QStringLiteral("cookie:")),
                  "cookie:session=s3");
    }
    ASSERT_TRUE(waitForClosedWindow(facility));

    bool cleared = false;
    facility.clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
    ASSERT_TRUE(waitUntil([&] { return cleared; }));
    EXPECT_FALSE(QFileInfo::exists(folder));

    spinFor(3000);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Nor is anything of it left beside the folder.
    const QStringList beside =
        QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(beside.join(QLatin1Char(' ')).toStdString(), "");
}

TEST(WebViewWindow, ClearingEndsEvenWhenTheWindowGoesMeanwhile) {
    TestDataFolder data;
    const QString folder = data.filePath(QStringLiteral("WebView"));
    WebEngineFacility facility;
    CloudServer server;
    std::unique_ptr<WebViewWindow> window = openCookiePage(facility, server, folder, "s2");
    ASSERT_EQ(waitForTitle(facility.openWidget()->page(), QStringLiteral("cookie:")),
              "cookie:session=s2");

    int cleared = 0;
    facility.clearBrowsingData(folder.toStdString(), [&] { ++cleared; });
    window.reset();
    ASSERT_TRUE(waitForClosedWindow(facility));

    // The facility ends the clearing by its own deadline at the latest.
    ASSERT_TRUE(waitUntil([&] { return cleared > 0; },
                          WebEngineFacility::cookieDeletionTimeoutMillis + 20000));
    EXPECT_EQ(cleared, 1);
}

TEST(WebViewTitleBarLaunch, OnlyTheTitleBarArgumentsWithANumberAreOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::pair<long long, long long>> expected;
    };
    for (const Case& c : {
             Case{{"web_view_title_bar", "7"}, std::pair{7LL, 0LL}},
             Case{{"web_view_title_bar", "7", "3"}, std::pair{7LL, 3LL}},
             Case{{"web_view_title_bar", "7", "abc"}, std::pair{7LL, 0LL}},
             Case{{"web_view_title_bar", "x"}, std::nullopt},
             Case{{"web_view_title_bar"}, std::nullopt},
             Case{{"--other", "7"}, std::nullopt},
             Case{{}, std::nullopt},
         }) {
        const auto launch = titleBarLaunch(c.arguments);
        ASSERT_EQ(launch.has_value(), c.expected.has_value());
        if (launch) {
            EXPECT_EQ(launch->windowId, c.expected->first);
            EXPECT_EQ(launch->value, c.expected->second);
            EXPECT_EQ(runWebViewTitleBar(*launch), 0);
        }
    }
}

}  // namespace
}  // namespace qr::test
