#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cloud/CloudAgent.hpp"
#include "cloud/server/RecordingNavigator.hpp"
#include "cloud/webview/TestDataFolder.hpp"
#include "core/UserFolders.hpp"
#include "support/CloudServer.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TestCertificate.hpp"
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

// The helper with the tests' hooks (HelperTestHooks.cpp), which its
// environment turns on.
QString hookedHelperPath() {
    return QStringLiteral(QR_WEB_VIEW_HOOKED_HELPER_PATH);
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

// Whether `pid` has ended: it is gone, or only its exit status is left (a
// process the program no longer waits for goes to another parent, which may
// take its time to collect it).
bool ended(std::int64_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName < 0 || afterName + 2 >= text.size() || text[afterName + 2] == 'Z' ||
           text[afterName + 2] == 'X';
}

// The processes `pid` started, and theirs, as they run now.
std::vector<std::int64_t> descendantsOf(std::int64_t pid) {
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const std::int64_t child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            children[fields[1].toLongLong()].push_back(child);
        }
    }
    std::vector<std::int64_t> out;
    std::vector<std::int64_t> next{pid};
    while (!next.empty()) {
        const std::int64_t parent = next.back();
        next.pop_back();
        for (const std::int64_t child : children[parent]) {
            out.push_back(child);
            next.push_back(child);
        }
    }
    return out;
}

// "pid (name)" of each of `processes` that has not ended.
std::string namesOf(const std::vector<std::int64_t>& processes) {
    std::string out;
    for (const std::int64_t pid : processes) {
        if (ended(pid)) {
            continue;
        }
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        (void)name.open(QIODevice::ReadOnly);
        out += (out.empty() ? "" : ", ") + std::to_string(pid) + " (" +
               name.readAll().trimmed().toStdString() + ")";
    }
    return out;
}

// Runs the loop until a turn after this one: the end of a helper that has
// gone is told on a later turn than its going.
bool waitForALaterTurn() {
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    return waitUntil([&] { return turned; });
}

std::vector<std::string> queries(CloudServer& server, const std::string& route) {
    std::vector<std::string> out;
    for (const QJsonObject& request : server.requests(route)) {
        out.push_back(request.value(QLatin1String("query")).toString().toStdString());
    }
    return out;
}

// Moves the clock and runs what came due.
void advance(ManualScheduler& scheduler, std::int64_t millis) {
    scheduler.advance(millis);
    QCoreApplication::sendPostedEvents();
}

// An executable script in `folder`.
QString script(const QTemporaryDir& folder, const QString& name, const QByteArray& text) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

// While in scope, this process's standard output and error go to a file, and
// so do those of the processes it starts meanwhile, for good.
class OutputToFile {
public:
    explicit OutputToFile(const QString& path) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(STDOUT_FILENO);
        savedError_ = ::dup(STDERR_FILENO);
        const int file =
            ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~OutputToFile() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_, STDOUT_FILENO);
        ::dup2(savedError_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedError_);
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

private:
    int savedOut_ = -1;
    int savedError_ = -1;
};

std::vector<std::string> linesOf(const QString& path) {
    QFile file(path);
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    std::istringstream text(file.readAll().toStdString());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Until a line of the file at `path` holds `text`.
bool waitForLineWith(const QString& path, const std::string& text) {
    return waitUntil(
        [&] {
            const std::vector<std::string> lines = linesOf(path);
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            });
        },
        engineMillis);
}

using Environment = std::vector<std::pair<const char*, std::string>>;

// A window of `facility` with `options`, whose helper starts with
// `environment` set and its output going to the file at `output`.
std::unique_ptr<WebViewWindow> openWithOutputTo(WebViewHelperFacility& facility,
                                                const WebViewOptions& options,
                                                const QString& output,
                                                const Environment& environment) {
    std::vector<std::unique_ptr<ScopedEnvironment>> set;
    for (const auto& [name, value] : environment) {
        set.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }
    OutputToFile captured(output);
    return facility.open(options);
}

// The same, in `folder`.
std::unique_ptr<WebViewWindow> openWithOutputTo(WebViewHelperFacility& facility,
                                                const QTemporaryDir& folder,
                                                const QString& output,
                                                const Environment& environment) {
    WebViewOptions options;
    options.dataFolder = folder.filePath(QStringLiteral("WebView")).toStdString();
    return openWithOutputTo(facility, options, output, environment);
}

// The lines of the file at `path` that hold `text`.
std::vector<std::string> linesWith(const QString& path, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : linesOf(path)) {
        if (line.find(text) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// A page that goes on to /ping with `query` once its script has run.
std::string pageGoingTo(const std::string& script, const std::string& query) {
    return R"({"status":200,"contentType":"text/html","body":"<script>)" + script +
           R"(location.href = '/ping?)" + query + R"(';</script>"})";
}

// A cloud agent that signs in through `facility` against `server`, with the
// states it reports in order.
struct SigningIn {
    SigningIn(CloudServer& server, std::shared_ptr<WebViewFacility> facility,
              std::shared_ptr<MemorySecretStore> storeIn = std::make_shared<MemorySecretStore>())
        : store(std::move(storeIn)), agent(server.settings(), store, std::move(facility)) {
        agent.setNavigator(&navigator);
        agent.onAccessState = [this](UserAccessState state) { states.push_back(state); };
    }

    RecordingNavigator navigator;
    std::vector<UserAccessState> states;
    std::shared_ptr<MemorySecretStore> store;
    CloudAgent agent;
};

// After a sign-in that failed with the helper `first`, the server no longer
// holding `route`: the next sign-in starts another helper and completes.
void expectTheNextSignInStartsANewHelper(SigningIn& s, CloudServer& server,
                                         const WebViewHelperFacility& facility,
                                         const std::string& route, std::int64_t first,
                                         const LogCapture& log) {
    server.release(route);
    s.states.clear();
    s.agent.signIn();
    const std::int64_t second = facility.helperProcessId();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(waitUntil([&] { return s.agent.loggedIn(); }, engineMillis)) << logText(log);
    EXPECT_EQ(s.states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                      UserAccessState::loggedIn}));
    EXPECT_EQ(s.navigator.pops, 1);
}

TEST(WebViewHelper, SignsInThroughTheHelperStartedForTheWindow) {
    LogCapture log;
    CloudServer server;
    server.command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                               {QLatin1String("on"), true}});
    auto facility = std::make_shared<WebViewHelperFacility>(helperPath());
    auto store = std::make_shared<MemorySecretStore>();
    SigningIn s(server, facility, store);
    // Nothing of the engine runs before a window is asked for.
    EXPECT_EQ(facility->helperProcessId(), 0);

    s.agent.signIn();

    EXPECT_NE(facility->helperProcessId(), 0);
    ASSERT_TRUE(waitUntil([&] { return s.agent.loggedIn(); }, engineMillis)) << logText(log);
    EXPECT_EQ(s.states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                      UserAccessState::loggedIn}));
    // The page was shown and its script went on; the redirect came back
    // through the program, which kept it from loading and exchanged the code.
    EXPECT_EQ(server.requests("authorize").size(), 1u);
    EXPECT_EQ(server.requests("approve").size(), 1u);
    const auto exchanges = server.requests("token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].value(QLatin1String("problems")).toArray().size(), 0);
    EXPECT_TRUE(store->values.contains("access_token"));
    ASSERT_TRUE(waitUntil([&] { return !s.agent.webViewOpen(); }));
    EXPECT_EQ(s.navigator.pops, 1);
    EXPECT_TRUE(s.navigator.dialogs.empty());
    EXPECT_FALSE(log.contains("The web view helper is gone"));
}

TEST(WebViewHelper, AnAddressTheProgramRefusesIsNeverLoaded) {
    CloudServer server;
    server.script("ping", "[" + pageGoingTo("", "refused=1") + "," +
                              R"({"status":200,"contentType":"text/html","body":"third"})" + "]");
    TestDataFolder data;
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

// A page that cannot be loaded (nothing listens at its address) is told in
// the log by its origin alone, since the sign-in addresses carry secrets in
// their paths and queries; an address the program refuses is no failure of
// the page and is not told.
TEST(WebViewHelper, APageThatDoesNotLoadIsToldByItsOrigin) {
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    CloudServer server;
    server.script("ping", "[" + pageGoingTo("", "refused=1") + "]");
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    WebViewHelperFacility facility(helperPath());
    std::unique_ptr<WebViewWindow> window = openWithOutputTo(facility, folder, output, {});
    bool refused = false;
    window->onNavigation = [&](const std::string& address, bool) {
        if (address.find("refused") != std::string::npos) {
            refused = true;
            return false;
        }
        return true;
    };
    window->load(server.origin() + "/ping?first=1");
    ASSERT_TRUE(waitUntil([&] { return refused; }, engineMillis));
    window->load(nowhere + "/authorize?code=secret-code");
    ASSERT_TRUE(waitForLineWith(output, "did not load"));

    std::vector<std::string> told;
    for (const std::string& line : linesOf(output)) {
        if (line.find("did not load") != std::string::npos) {
            told.push_back(line);
        }
    }
    EXPECT_EQ(told, std::vector<std::string>{"E WebView : A page of the web view did not load " +
                                             nowhere + ": net::ERR_CONNECTION_REFUSED (-102)"});
}

// A relay on loopback to `port` that holds every connection, unread, until it
// is let go; from then on it passes bytes both ways, until it holds again.
class HeldRelay : public QObject {
public:
    explicit HeldRelay(quint16 port) : port_(port) {
        EXPECT_TRUE(listener_.listen(QHostAddress::LocalHost));
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = listener_.nextPendingConnection()) {
                client->setParent(this);
                ++came_;
                if (released_) {
                    relay(client);
                } else {
                    held_.emplace_back(client);
                }
            }
        });
    }
    quint16 port() const { return listener_.serverPort(); }
    // How many connections came, held or passed.
    std::size_t held() const { return came_; }
    void release() {
        released_ = true;
        for (const QPointer<QTcpSocket>& client : held_) {
            if (client) {
                relay(client);
            }
        }
        held_.clear();
    }
    // Holds the connections that come from now on, and ends those it passed:
    // the next request opens a connection of its own.
    void hold() {
        released_ = false;
        for (const QPointer<QTcpSocket>& client : passed_) {
            if (client) {
                client->disconnectFromHost();
            }
        }
        passed_.clear();
    }

private:
    void relay(QTcpSocket* client) {
        passed_.emplace_back(client);
        auto* upstream = new QTcpSocket(this);
        const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
            connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
            connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
        };
        pass(client, upstream);
        pass(upstream, client);
        connect(upstream, &QTcpSocket::connected, client,
                [client, upstream] { upstream->write(client->readAll()); });
        upstream->connectToHost(QHostAddress::LocalHost, port_);
    }

    quint16 port_;
    QTcpServer listener_;
    std::size_t came_ = 0;
    std::vector<QPointer<QTcpSocket>> held_;
    std::vector<QPointer<QTcpSocket>> passed_;
    bool released_ = false;
};

// The browser engine's flags of this run, with `certificate` trusted.
std::string trustingFlags(const TestCertificate& certificate) {
    return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").toStdString() +
           " --ignore-certificate-errors-spki-list=" + certificate.publicKeyPin();
}

// A page whose connection is under way when the machine's network changes
// (an address comes or goes: a cable, Wi-Fi, a VPN, a renewed address) fails
// in the engine with "network changed"; it is loaded again, as a browser
// does, instead of leaving the window on an error page with nothing to
// reload it by. The test has a network of its own to change.
TEST(WebViewHelper, APageCutByANetworkChangeIsLoadedAgain) {
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << std::strerror(errno);
    ASSERT_EQ(std::system("ip link set lo up"), 0);
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    TestCertificate certificate;
    CloudServer server({.certificate = &certificate});
    server.script("ping", R"([{"status":200,"contentType":"text/html","body":"here"}])");
    HeldRelay relay(static_cast<quint16>(QUrl(QString::fromStdString(server.origin())).port()));
    const std::string flags = trustingFlags(certificate);
    WebViewHelperFacility facility(helperPath());
    std::unique_ptr<WebViewWindow> window =
        openWithOutputTo(facility, folder, output, {{"QTWEBENGINE_CHROMIUM_FLAGS", flags}});
    window->load("https://127.0.0.1:" + std::to_string(relay.port()) + "/ping?first=1");
    // The engine's handshake waits in the relay when an address comes.
    ASSERT_TRUE(waitUntil([&] { return relay.held() >= 1; }, engineMillis));
    ASSERT_EQ(
        std::system(
            "ip link add qrw0 type veth peer name qrw1 && ip addr add 10.123.0.1/24 dev qrw0 && "
            "ip link set qrw0 up"),
        0);
    ASSERT_TRUE(waitForLineWith(output, "ERR_NETWORK_CHANGED"));
    relay.release();
    EXPECT_TRUE(server.waitForRequests("ping", 1, engineMillis));
    EXPECT_EQ(queries(server, "ping"), std::vector<std::string>{"first=1"});
    const std::vector<std::string> told = linesWith(output, "did not load");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "E WebView : A page of the web view did not load https://127.0.0.1:" +
                                std::to_string(relay.port()) +
                                ": net::ERR_NETWORK_CHANGED (-21); it is loaded again in 250 ms");
}

// Cut after cut, a page is loaded again five times, 250 ms after the first
// cut and twice as long after each next one, and after the sixth it stays on
// the error page; once a page has loaded, a cut is loaded again after 250 ms
// as at first, however many came before.
TEST(WebViewHelper, APageCutAgainAndAgainIsLoadedAgainFiveTimesAndAnewOnceAPageHasLoaded) {
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << std::strerror(errno);
    ASSERT_EQ(std::system("ip link set lo up && ip link add qrw0 type veth peer name qrw1 && "
                          "ip link set qrw0 up"),
              0);
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    TestCertificate certificate;
    CloudServer server({.certificate = &certificate});
    // The page says when it has loaded; its icon needs no request.
    const std::string loaded =
        "<link rel='icon' href='data:,'><script>window.onload = function () {"
        " setTimeout(function () { console.log('second page loaded'); }, 200); };</script>";
    server.script("ping", R"([{"status":200,"contentType":"text/html","body":")" + loaded +
                              R"("},{"status":200,"contentType":"text/html","body":"here"}])");
    HeldRelay relay(static_cast<quint16>(QUrl(QString::fromStdString(server.origin())).port()));
    const std::string flags = trustingFlags(certificate);
    WebViewHelperFacility facility(helperPath());
    std::unique_ptr<WebViewWindow> window =
        openWithOutputTo(facility, folder, output,
                         {{"QTWEBENGINE_CHROMIUM_FLAGS", flags}, {"QUILLON_DEV_LOG", "1"}});
    const std::string origin = "https://127.0.0.1:" + std::to_string(relay.port());
    const std::string failed = "E WebView : A page of the web view did not load " + origin +
                               ": net::ERR_NETWORK_CHANGED (-21)";
    const auto told = [&] { return linesWith(output, "did not load"); };
    // The connection after the `came`th waits in the relay, and an address
    // comes: the load is cut, and told.
    int addresses = 0;
    const auto cutTheNext = [&](std::size_t came) {
        ASSERT_TRUE(waitUntil([&] { return relay.held() > came; }, engineMillis));
        const std::size_t before = told().size();
        ++addresses;
        const std::string add =
            "ip addr add 10.123." + std::to_string(addresses) + ".1/24 dev qrw0";
        ASSERT_EQ(std::system(add.c_str()), 0);
        ASSERT_TRUE(waitUntil([&] { return told().size() > before; }, engineMillis));
    };

    window->load(origin + "/ping?first=1");
    for (std::size_t cut = 0; cut < 6; ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_NO_FATAL_FAILURE(cutTheNext(cut));
    }
    EXPECT_EQ(told(), (std::vector<std::string>{
                          failed + "; it is loaded again in 250 ms",
                          failed + "; it is loaded again in 500 ms",
                          failed + "; it is loaded again in 1000 ms",
                          failed + "; it is loaded again in 2000 ms",
                          failed + "; it is loaded again in 4000 ms",
                          failed,
                      }));

    relay.release();
    window->load(origin + "/ping?second=1");
    ASSERT_TRUE(waitForLineWith(output, "second page loaded"));
    relay.hold();
    const std::size_t came = relay.held();
    window->load(origin + "/ping?third=1");
    ASSERT_NO_FATAL_FAILURE(cutTheNext(came));
    ASSERT_EQ(told().size(), 7U);
    ASSERT_EQ(told().back(), failed + "; it is loaded again in 250 ms");
    relay.release();
    EXPECT_TRUE(server.waitForRequests("ping", 2, engineMillis));
    EXPECT_EQ(queries(server, "ping"), (std::vector<std::string>{"second=1", "third=1"}));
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
        auto store = std::make_shared<MemorySecretStore>();
        store->values["uid"] = "user-0";
        SigningIn s(server, facility, store);

        for (int attempt = 0; attempt < 2; ++attempt) {
            s.states.clear();
            s.agent.signIn();
            ASSERT_TRUE(waitUntil([&] { return s.states.size() == 2; }, engineMillis));
            EXPECT_EQ(s.states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                              UserAccessState::loggedOut}));
            EXPECT_FALSE(s.agent.webViewOpen());
            EXPECT_FALSE(s.agent.loggingIn());
            EXPECT_FALSE(s.agent.loggedIn());
        }
        EXPECT_TRUE(log.contains("E CloudAgent : The web view window failed")) << logText(log);
        EXPECT_TRUE(log.contains("E CloudAgent : The web view window failed " + c.why));
        EXPECT_TRUE(log.contains("E WebView : The web view helper is gone " + c.why));
        EXPECT_EQ(s.navigator.pops, 0);
        EXPECT_TRUE(s.navigator.dialogs.empty());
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
    SigningIn s(server, facility);

    s.agent.signIn();
    ASSERT_TRUE(server.waitForHeld(engineMillis));
    const std::int64_t first = facility->helperProcessId();
    ASSERT_NE(first, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);

    ASSERT_TRUE(waitUntil([&] { return s.states.size() == 2; }, engineMillis));
    EXPECT_EQ(s.states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                      UserAccessState::loggedOut}));
    EXPECT_FALSE(s.agent.webViewOpen());
    EXPECT_TRUE(log.contains("The web view window failed"));
    EXPECT_TRUE(
        log.contains("E CloudAgent : The web view window failed WebViewHelperError: it crashed"));
    EXPECT_EQ(s.navigator.pops, 0);
    EXPECT_TRUE(processGone(first));

    expectTheNextSignInStartsANewHelper(s, server, *facility, "authorize", first, log);
}

// The engine's data outlives the helper, which writes it on its way out; a
// clearing goes through the running helper, and without one the folder goes
// here, starting none. The helper's end waits until the engine has written
// the lasting cookies, and only those: here also when the engine's last write
// comes late and the helper is cut off as soon as its end has returned
// (hooks of the tests' copy of the helper), which would lose what that end
// had not waited for; and never in vain, which would cost every end its
// bound of 2 s and a line in the log.
TEST(WebViewHelper, CookiesOutliveTheHelperAndClearingReachesThem) {
    struct Case {
        const char* what;
        QString helper;
        Environment environment;
        // A process cut off while its engine runs may take the system longer
        // to tear down than the program waits for it (seconds, for a
        // sanitizer build on a loaded machine), which the program then logs.
        bool endsInOrder;
    };
    const Case cases[] = {
        {"as it is", helperPath(), {}, true},
        {"written late, cut off after its end",
         hookedHelperPath(),
         {{"QR_TEST_HELPER_COOKIE_SYNC_DELAY_MS", "100"}, {"QR_TEST_HELPER_CUT_AFTER_END", "1"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TestDataFolder data;
        const QString folder = data.filePath(QStringLiteral("WebView"));
        const QString output = data.filePath(QStringLiteral("output.txt"));
        CloudServer server;
        WebViewOptions options;
        options.dataFolder = folder.toStdString();
        std::int64_t firstHelper = 0;
        {
            WebViewHelperFacility facility(c.helper);
            // A lasting cookie, and one for the session only, which the
            // engine keeps on disk too but never restores: the helper's end
            // waits for the lasting one to be written, and not in vain for
            // the other.
            server.script("ping", "[" +
                                      pageGoingTo("document.cookie = 'session=h1; max-age=3600';"
                                                  "document.cookie = 'plain=s1';",
                                                  "set=1") +
                                      R"(,{"status":200,"contentType":"text/html","body":"set"}])");
            std::unique_ptr<WebViewWindow> window =
                openWithOutputTo(facility, options, output, c.environment);
            window->load(server.origin() + "/ping?start=1");
            ASSERT_TRUE(server.waitForRequests("ping", 2, engineMillis));
            // What a script writes to document.cookie goes to the engine's
            // store on a way of its own, not in order with the page's next
            // request: the cookie is in the store once a request carries it.
            const auto carried = [&] {
                for (const QJsonObject& request : server.requests("ping")) {
                    if (request.value(QLatin1String("headers"))
                            .toObject()
                            .value(QLatin1String("cookie"))
                            .toString()
                            .contains(QLatin1String("session=h1"))) {
                        return true;
                    }
                }
                return false;
            };
            for (int load = 0; load < 10 && !carried(); ++load) {
                const std::size_t before = server.requests("ping").size();
                window->load(server.origin() + "/ping?stored=" + std::to_string(load));
                ASSERT_TRUE(server.waitForRequests("ping", before + 1, engineMillis));
            }
            ASSERT_TRUE(carried());
            firstHelper = facility.helperProcessId();
        }
        // The helper ends with its facility, which does not wait for it, and
        // writes the cookie on its way out.
        EXPECT_TRUE(waitUntil([&] { return processGone(firstHelper); }, engineMillis));
        ASSERT_TRUE(waitForALaterTurn());
        for (const std::string& line : log.lines()) {
            if (line.find("The web view helper") == std::string::npos) {
                continue;
            }
            const bool late = line == "E WebView : The web view helper did not end in time " ||
                              line == "E WebView : The web view helper could not be stopped ";
            EXPECT_TRUE(!c.endsInOrder && late) << line;
        }
        EXPECT_EQ(linesWith(output, "did not write the cookies"), std::vector<std::string>{});

        auto facility = std::make_unique<WebViewHelperFacility>(helperPath());
        const auto seenCookies = [&](const std::string& step) {
            server.script("ping",
                          "[" + pageGoingTo("", step + "='+encodeURIComponent(document.cookie)+'") +
                              R"(,{"status":200,"contentType":"text/html","body":"seen"}])");
            const std::size_t before = server.requests("ping").size();
            std::unique_ptr<WebViewWindow> window = facility->open(options);
            window->load(server.origin() + "/ping?look=1");
            EXPECT_TRUE(server.waitForRequests("ping", before + 2, engineMillis));
            const std::vector<std::string> all = queries(server, "ping");
            return all.empty() ? std::string() : all.back();
        };
        EXPECT_EQ(seenCookies("again"), "again=session%3Dh1") << logText(log);

        // With the helper running (and no window open now) its engine
        // removes the folder with the profile.
        bool cleared = false;
        facility->clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
        ASSERT_TRUE(waitUntil([&] { return cleared; }, engineMillis));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(seenCookies("cleared"), "cleared=");

        // Without a helper, the folder goes all the same. The helper above
        // keeps the folder's profile, and may write into it, until it ends:
        // it is gone first.
        const std::int64_t secondHelper = facility->helperProcessId();
        facility.reset();
        EXPECT_TRUE(waitUntil([&] { return processGone(secondHelper); }, engineMillis));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Cache")));
        WebViewHelperFacility idle(helperPath());
        cleared = false;
        idle.clearBrowsingData(folder.toStdString(), [&] { cleared = true; });
        EXPECT_FALSE(cleared) << "done comes later";
        ASSERT_TRUE(waitUntil([&] { return cleared; }));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(idle.helperProcessId(), 0);
    }
}

// The removal without a helper takes only a folder inside the application's
// data folder: an empty or relative path (which would be taken from the
// folder the program was started in), one that leads out with "..", through
// a link or from the start, and the data folder itself are refused; nothing
// is removed, the clearing still ends, and the log says why.
TEST(WebViewHelper, RemovalRefusesEveryFolderOutsideTheDataFolder) {
    const QString root = applicationDataFolder();
    ASSERT_TRUE(QDir().mkpath(root));
    QTemporaryDir outside;
    QTemporaryDir startedIn;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    // A folder with one file in it, that must stay.
    const auto kept = [](const QString& folder) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/kept"));
        return file.open(QIODevice::WriteOnly) ? file.fileName() : QString();
    };
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("pointed")),
                            root + QStringLiteral("/WebViewLink")));
    struct Case {
        const char* what;
        QString folder;
        QString file;
    };
    const Case cases[] = {
        {"empty", QString(), kept(startedIn.path())},
        {"relative", QStringLiteral("WebView"),
         kept(startedIn.filePath(QStringLiteral("WebView")))},
        {"out by ..", root + QStringLiteral("/../WebView"),
         kept(root + QStringLiteral("/../WebView"))},
        {"the data folder", root + QStringLiteral("/WebView/.."), kept(root)},
        {"a sibling whose name begins with the data folder's",
         root + QStringLiteral("-old/WebView"), kept(root + QStringLiteral("-old/WebView"))},
        {"out through a link on the way", root + QStringLiteral("/linked/WebView"),
         kept(outside.filePath(QStringLiteral("WebView")))},
        {"a link leading out", root + QStringLiteral("/WebViewLink"),
         kept(outside.filePath(QStringLiteral("pointed")))},
        {"outside", outside.filePath(QStringLiteral("other")),
         kept(outside.filePath(QStringLiteral("other")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.isEmpty());
        LogCapture log;
        WebViewHelperFacility idle(helperPath());
        bool cleared = false;
        idle.clearBrowsingData(c.folder.toStdString(), [&] { cleared = true; });
        ASSERT_TRUE(waitUntil([&] { return cleared; }));
        EXPECT_TRUE(QFileInfo::exists(c.file));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"E WebView : The web view data folder \"" +
                                                        c.folder.toStdString() +
                                                        "\" is not removed: it is not inside the "
                                                        "application's data folder "});
        EXPECT_EQ(idle.helperProcessId(), 0);
    }
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/WebViewLink")).isSymLink());
    QDir::setCurrent(before);
}

// A helper without a window goes once it has been unused for its grace of
// 30 s, and not before; a window opened meanwhile keeps it (and its grace starts
// again), and the next window after its end starts a new one.
TEST(WebViewHelper, AnUnusedHelperEndsAfterItsGraceAndTheNextWindowStartsANewOne) {
    ManualScheduler scheduler;
    LogCapture log;
    CloudServer server;
    TestDataFolder data;
    WebViewHelperFacility facility(helperPath(), scheduler);
    WebViewOptions options;
    options.dataFolder = data.filePath(QStringLiteral("WebView")).toStdString();
    std::size_t pages = 0;
    const auto showPage = [&] {
        std::unique_ptr<WebViewWindow> window = facility.open(options);
        window->load(server.origin() + "/ping?page=" + std::to_string(++pages));
        EXPECT_TRUE(server.waitForRequests("ping", pages, engineMillis));
        return window;
    };

    std::unique_ptr<WebViewWindow> window = showPage();
    const std::int64_t first = facility.helperProcessId();
    ASSERT_NE(first, 0);
    window.reset();
    advance(scheduler, 29999);
    EXPECT_EQ(facility.helperProcessId(), first);
    window = showPage();
    EXPECT_EQ(facility.helperProcessId(), first);
    window.reset();
    advance(scheduler, 29999);
    EXPECT_EQ(facility.helperProcessId(), first);
    EXPECT_FALSE(processGone(first));

    advance(scheduler, 1);
    EXPECT_EQ(facility.helperProcessId(), 0);
    ASSERT_TRUE(waitUntil([&] { return processGone(first); }, engineMillis)) << logText(log);
    EXPECT_TRUE(log.contains("I WebView : The web view helper ends, unused for 30 s"));

    window = showPage();
    const std::int64_t second = facility.helperProcessId();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_FALSE(log.contains("The web view helper is gone")) << logText(log);
    EXPECT_FALSE(log.contains("did not end in time"));
}

// The helper stops answering (here: it is stopped) while its sign-in page is
// shown: once it has left a question unanswered for its time, it is killed,
// the sign-in ends signed out, and the next one starts a new helper and
// completes.
TEST(WebViewHelper, AHelperThatStopsAnsweringIsEndedAndTheNextSignInWorks) {
    ManualScheduler scheduler;
    LogCapture log;
    CloudServer server;
    server.command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                               {QLatin1String("on"), true}});
    server.hold("approve");
    auto facility = std::make_shared<WebViewHelperFacility>(helperPath(), scheduler);
    SigningIn s(server, facility);

    s.agent.signIn();
    // The page's script ran and its next address came through the program.
    ASSERT_TRUE(server.waitForHeld(engineMillis));
    const std::int64_t first = facility->helperProcessId();
    ASSERT_NE(first, 0);
    // Asked 5 s after its window showed, it is stopped just before.
    advance(scheduler, 4999);
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGSTOP), 0);
    advance(scheduler, 1);
    // It has 20 s to answer.
    advance(scheduler, 19999);
    EXPECT_EQ(facility->helperProcessId(), first);
    advance(scheduler, 1);
    ASSERT_TRUE(waitUntil([&] { return s.states.size() == 2; }, engineMillis)) << logText(log);
    EXPECT_EQ(s.states, (std::vector<UserAccessState>{UserAccessState::loggingIn,
                                                      UserAccessState::loggedOut}));
    EXPECT_FALSE(s.agent.webViewOpen());
    EXPECT_TRUE(log.contains(
        "E CloudAgent : The web view window failed WebViewHelperError: it stopped answering"))
        << logText(log);
    EXPECT_TRUE(
        log.contains("E WebView : The web view helper is gone WebViewHelperError: it stopped "
                     "answering"));
    EXPECT_TRUE(waitUntil([&] { return processGone(first); }, engineMillis));
    EXPECT_EQ(s.navigator.pops, 0);

    expectTheNextSignInStartsANewHelper(s, server, *facility, "approve", first, log);
}

// The helper has stopped answering when the program exits, which waits for
// nothing: it is stopped, or its main thread is kept busy (it spins, or waits
// in a call that does not return; hooks of the tests' copy of the helper) and
// never gets to read its channel's end. Soon after, the helper and its
// engine's processes are gone all the same: a stopped helper is woken, and
// one that is busy goes once its bound of 6 s has passed.
TEST(WebViewHelper, AHelperThatStoppedAnsweringGoesWithTheProgram) {
    enum class Held { stopped, spinning, blocked };
    for (const Held held : {Held::stopped, Held::spinning, Held::blocked}) {
        SCOPED_TRACE(static_cast<int>(held));
        CloudServer server;
        TestDataFolder data;
        QTemporaryDir folder;
        const QString busyWhen = folder.filePath(QStringLiteral("busy"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (held != Held::stopped) {
            environment.insert(QStringLiteral("QR_TEST_HELPER_BUSY"),
                               held == Held::spinning ? QStringLiteral("spin")
                                                      : QStringLiteral("block"));
            environment.insert(QStringLiteral("QR_TEST_HELPER_BUSY_WHEN"), busyWhen);
        }
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QR_WEB_VIEW_PROGRAM_PATH),
                      {held == Held::stopped ? helperPath() : hookedHelperPath(),
                       data.filePath(QStringLiteral("WebView")),
                       QString::fromStdString(server.origin() + "/ping?start=1")});
        ASSERT_TRUE(waitUntil([&] { return program.canReadLine(); }, engineMillis));
        const std::int64_t helper = program.readLine().trimmed().toLongLong();
        ASSERT_NE(helper, 0);
        ASSERT_TRUE(server.waitForRequests("ping", 1, engineMillis));
        std::vector<std::int64_t> processes = descendantsOf(helper);
        ASSERT_FALSE(processes.empty()) << "the engine's processes";
        processes.push_back(helper);
        if (held == Held::stopped) {
            ASSERT_EQ(::kill(static_cast<pid_t>(helper), SIGSTOP), 0);
        } else {
            QFile trigger(busyWhen);
            ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
            trigger.close();
            ASSERT_TRUE(waitUntil(
                [&] { return QFileInfo::exists(busyWhen + QStringLiteral(".busy")); },
                engineMillis));
        }

        program.closeWriteChannel();
        ASSERT_TRUE(
            waitUntil([&] { return program.state() == QProcess::NotRunning; }, engineMillis));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const auto allEnded = [&] {
            return std::all_of(processes.begin(), processes.end(), ended);
        };
        // Far beyond the helper's bound: what a loaded machine may add.
        EXPECT_TRUE(waitUntil(allEnded, 20000)) << "still running: " << namesOf(processes);
        for (const std::int64_t pid : processes) {
            if (!ended(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
    }
}

// The longest time this thread slept between two turns of its event loop,
// looked at every 10 ms from the meter's start on. What a loaded machine holds
// the thread back by itself, waiting for a processor, does not count: the
// thread's time on a processor and waiting for one is told apart from its
// sleep (where that is not told, every pause counts).
class LoopSleepMeter {
public:
    LoopSleepMeter() : last_(now()) {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { sample(); });
        ticker_.start(10);
    }

    std::int64_t longestMillis() {
        sample();
        return longest_ / 1'000'000;
    }

private:
    struct Times {
        std::int64_t wall = 0;
        std::int64_t running = 0;  // on a processor, or waiting for one
    };

    static Times now() {
        Times times;
        times.wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
        std::ifstream stat("/proc/thread-self/schedstat");
        std::int64_t onProcessor = 0;
        std::int64_t waiting = 0;
        if (stat >> onProcessor >> waiting) {
            times.running = onProcessor + waiting;
        }
        return times;
    }

    void sample() {
        const Times times = now();
        longest_ = std::max(longest_, (times.wall - last_.wall) - (times.running - last_.running));
        last_ = times;
    }

    QTimer ticker_;
    Times last_;
    std::int64_t longest_ = 0;
};

// A helper that is slow to end, after closing its channel (it has 1 s) or
// after the facility went (5 s): the program's loop goes on turning
// meanwhile, never held up, and the helper is killed once its time has passed
// on the program's clock.
TEST(WebViewHelper, NothingWaitsForAHelperThatIsSlowToEnd) {
    QTemporaryDir folder;
    struct Case {
        const char* what;
        QByteArray script;
        bool dropFacility;
        std::int64_t killedAfterMillis;
    };
    for (const Case& c : {
             Case{"closes its channel and stays", "#!/bin/sh\nexec 3>&-\nexec sleep 600\n", false,
                  1000},
             Case{"stays after the facility went", "#!/bin/sh\nexec sleep 600\n", true, 5000},
         }) {
        SCOPED_TRACE(c.what);
        ManualScheduler scheduler;
        LogCapture log;
        LoopSleepMeter meter;
        auto facility = std::make_unique<WebViewHelperFacility>(
            script(folder, QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')),
                   c.script),
            scheduler);
        WebViewOptions options;
        options.dataFolder = folder.filePath(QStringLiteral("WebView")).toStdString();
        std::unique_ptr<WebViewWindow> window = facility->open(options);
        std::vector<std::string> failures;
        window->onFailed = [&](const std::string& why) { failures.push_back(why); };
        const std::int64_t helper = facility->helperProcessId();
        ASSERT_NE(helper, 0);
        if (c.dropFacility) {
            window.reset();
            facility.reset();
        }

        // Turns of the loop seen while the helper's link has ended and the
        // helper still runs.
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if ((!facility || facility->helperProcessId() == 0) && !processGone(helper)) {
                ++turns;
            }
        });
        ticker.start(5);
        ASSERT_TRUE(waitUntil([&] { return turns >= 50; }, engineMillis)) << logText(log);

        advance(scheduler, c.killedAfterMillis - 1);
        EXPECT_FALSE(processGone(helper));
        advance(scheduler, 1);
        ASSERT_TRUE(waitUntil([&] { return processGone(helper); }, engineMillis)) << logText(log);
        EXPECT_TRUE(log.contains("E WebView : The web view helper did not end in time"));
        if (!c.dropFacility) {
            ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }, engineMillis));
            EXPECT_EQ(failures,
                      (std::vector<std::string>{"WebViewHelperError: it did not end in time"}));
        }
        EXPECT_LT(meter.longestMillis(), 250);
    }
}

// The names of the windows shown on this test's display, the helper's
// among them.
std::vector<std::string> shownWindowNames() {
    std::vector<std::string> names;
    xcb_connection_t* display = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display)).data;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(display, xcb_query_tree(display, screen->root), nullptr);
        const int count = tree != nullptr ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t* windows = tree != nullptr ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                display, xcb_get_window_attributes(display, windows[i]), nullptr);
            const bool shown =
                attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!shown) {
                continue;
            }
            xcb_get_property_reply_t* name =
                xcb_get_property_reply(display,
                                       xcb_get_property(display, 0, windows[i], XCB_ATOM_WM_NAME,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                       nullptr);
            if (name != nullptr) {
                names.emplace_back(static_cast<const char*>(xcb_get_property_value(name)),
                                   static_cast<std::size_t>(xcb_get_property_value_length(name)));
            }
            std::free(name);
        }
        std::free(tree);
    }
    xcb_disconnect(display);
    return names;
}

bool alertShown() {
    for (const std::string& name : shownWindowNames()) {
        if (name.rfind("Javascript Alert", 0) == 0) {
            return true;
        }
    }
    return false;
}

// A page shows an alert and, while it is open, its window goes: the program
// closes and lets go of it (as at the end of a sign-in or of the account
// deletion page), closes it and clears the browsing data (a sign-out), or
// goes itself with it (its exit). The dialog goes with the window, and the
// helper goes on: it shows the next window, or ends in order.
TEST(WebViewHelper, AWindowGoesWhileItsPageShowsADialog) {
    enum class Going { released, cleared, exited };
    for (const Going going : {Going::released, Going::cleared, Going::exited}) {
        SCOPED_TRACE(static_cast<int>(going));
        LogCapture log;
        CloudServer server;
        TestDataFolder data;
        WebViewOptions options;
        options.dataFolder = data.filePath(QStringLiteral("WebView")).toStdString();
        server.script(
            "ping",
            R"([{"status":200,"contentType":"text/html","body":"<script>alert('Hello');</script>"}])");
        auto facility = std::make_unique<WebViewHelperFacility>(helperPath());
        std::unique_ptr<WebViewWindow> window = facility->open(options);
        window->load(server.origin() + "/ping?start=1");
        ASSERT_TRUE(waitUntil(alertShown, engineMillis)) << logText(log);
        const std::int64_t helper = facility->helperProcessId();
        ASSERT_NE(helper, 0);

        window->close();
        if (going == Going::cleared) {
            bool cleared = false;
            facility->clearBrowsingData(options.dataFolder, [&] { cleared = true; });
            ASSERT_TRUE(waitUntil([&] { return cleared; }, engineMillis)) << logText(log);
        }
        window.reset();
        if (going == Going::exited) {
            facility.reset();
            ASSERT_TRUE(waitUntil([&] { return processGone(helper); }, engineMillis));
            ASSERT_TRUE(waitForALaterTurn());
            EXPECT_FALSE(log.contains("The web view helper is gone")) << logText(log);
            continue;
        }
        EXPECT_TRUE(waitUntil([] { return !alertShown(); }, engineMillis));
        const std::size_t before = server.requests("ping").size();
        window = facility->open(options);
        window->load(server.origin() + "/ping?next=1");
        EXPECT_TRUE(server.waitForRequests("ping", before + 1, engineMillis)) << logText(log);
        EXPECT_EQ(facility->helperProcessId(), helper);
        EXPECT_FALSE(log.contains("The web view helper is gone")) << logText(log);
    }
}

// A helper that sends a line longer than any message, without its end, ends
// its link: it is killed and its window fails, saying why.
TEST(WebViewHelper, AnOverlongLineFromTheHelperEndsItsLink) {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    LogCapture log;
    WebViewHelperFacility facility(
        script(folder, QStringLiteral("chatty"),
               "#!/bin/sh\nhead -c 4194305 /dev/zero | tr '\\000' x >&3\nexec sleep 600\n"),
        scheduler);
    WebViewOptions options;
    options.dataFolder = folder.filePath(QStringLiteral("WebView")).toStdString();
    std::unique_ptr<WebViewWindow> window = facility.open(options);
    std::vector<std::string> failures;
    window->onFailed = [&](const std::string& why) { failures.push_back(why); };
    const std::int64_t helper = facility.helperProcessId();
    ASSERT_NE(helper, 0);

    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }, engineMillis)) << logText(log);
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "WebViewHelperError: it sent a message longer than 4194304 bytes"}));
    EXPECT_TRUE(
        log.contains("E WebViewChannel : The channel to the web view ends a message "
                     "longer than 4194304 bytes"))
        << logText(log);
    EXPECT_TRUE(waitUntil([&] { return processGone(helper); }, engineMillis));
    EXPECT_EQ(facility.helperProcessId(), 0);
}

// The helper's own lines, Qt's and the engine's messages, reach the
// program's output (here: the file that this process's, and so the helper's,
// output goes to) escaped, and every line of them marked as the helper's:
// here the message pattern of the environment puts a bell into each message,
// and the engine's start-up report spans several lines.
TEST(WebViewHelper, TheHelpersOwnLinesAreEscapedAndMarkedAsItsOwn) {
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    CloudServer server;
    WebViewHelperFacility facility(helperPath());
    std::unique_ptr<WebViewWindow> window =
        openWithOutputTo(facility, folder, output,
                         {{"QT_MESSAGE_PATTERN", "%{type}\a: %{message}"},
                          {"QT_LOGGING_RULES", "qt.webenginecontext.debug=true"}});
    window->load(server.origin() + "/ping?start=1");
    ASSERT_TRUE(server.waitForRequests("ping", 1, engineMillis));
    ASSERT_TRUE(waitForLineWith(output, "Surface Type:"));

    std::vector<std::string> bells;
    std::vector<std::string> unmarked;
    std::size_t escaped = 0;
    for (const std::string& line : linesOf(output)) {
        if (line.find('\a') != std::string::npos) {
            bells.push_back(line);
        }
        if (line.find("\\x07: ") != std::string::npos &&
            line.rfind("quillon-remote-webview: ", 0) == 0) {
            ++escaped;
        }
        if (line.find("Surface Type:") != std::string::npos &&
            line.rfind("quillon-remote-webview: Surface Type:", 0) != 0) {
            unmarked.push_back(line);
        }
    }
    EXPECT_EQ(bells, std::vector<std::string>{});
    EXPECT_EQ(unmarked, std::vector<std::string>{});
    EXPECT_GE(escaped, 1u);
}

// What the sign-in page writes to its console, its uncaught errors among it,
// reaches the program's output (here: the file that this process's, and so
// the helper's, output goes to) escaped and marked as the page's, in the
// developer's log: no text of the page starts a line of its own, or shows
// anywhere else.
TEST(WebViewHelper, APagesConsoleTextCannotForgeALogLine) {
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    CloudServer server;
    const std::string page =
        "<script>var n = String.fromCharCode(10), r = String.fromCharCode(13);"
        "console.error('first' + n + 'E RemoteAgentProcessor : forged by an error');"
        "console.log('E RemoteAgentProcessor : forged by a log');"
        "console.warn('warned' + r + 'E RemoteAgentProcessor : forged by a warning');"
        "setTimeout(function () { throw new Error('thrown' + n + 'E RemoteAgentProcessor : "
        "forged by a throw'); }, 0);"
        "setTimeout(function () { console.error('last'); }, 20);"
        "setTimeout(function () { location.href = '/ping?done=1'; }, 40);</script>";
    server.script("ping", R"([{"status":200,"contentType":"text/html","body":")" + page +
                              R"("},{"status":200,"contentType":"text/html","body":"done"}])");
    WebViewHelperFacility facility(helperPath());
    std::unique_ptr<WebViewWindow> window =
        openWithOutputTo(facility, folder, output, {{"QUILLON_DEV_LOG", "1"}});
    window->load(server.origin() + "/ping?start=1");
    ASSERT_TRUE(server.waitForRequests("ping", 2, engineMillis));
    ASSERT_TRUE(waitForLineWith(output, "last"));

    std::vector<std::string> forging;
    std::vector<std::string> pageLines;
    for (const std::string& line : linesOf(output)) {
        const std::size_t marked = line.find(" [WebViewPage] ");
        if (line.rfind("D ", 0) == 0 && marked != std::string::npos) {
            pageLines.push_back(line.substr(marked + 1));
        } else if (line.find("RemoteAgentProcessor") != std::string::npos) {
            forging.push_back(line);
        }
    }
    EXPECT_EQ(forging, std::vector<std::string>{});
    EXPECT_EQ(pageLines,
              (std::vector<std::string>{
                  "[WebViewPage] console error, line 1: first\\nE RemoteAgentProcessor : forged "
                  "by an error",
                  "[WebViewPage] console info, line 1: E RemoteAgentProcessor : forged by a log",
                  "[WebViewPage] console warning, line 1: warned\\rE RemoteAgentProcessor : "
                  "forged by a warning",
                  "[WebViewPage] console error, line 1: Uncaught Error: thrown\\nE "
                  "RemoteAgentProcessor : forged by a throw",
                  "[WebViewPage] console error, line 1: last",
              }));
}

}  // namespace
}  // namespace qr::test
