#include "ui/webview/WebViewHelper.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <vector>

#include "device/log/Log.hpp"
#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewFolder.hpp"
#include "ui/webview/WebViewHelperLink.hpp"
#include "ui/webview/WebViewHelperWindow.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";
// Where the helper finds its end of the channel.
constexpr int helperChannelDescriptor = 3;
// How long a helper that has closed its channel, or failed otherwise, is
// given to end by itself.
constexpr int endingMillis = 1000;

QJsonValue number(std::uint64_t value) {
    return QJsonValue(static_cast<qint64>(value));
}

std::uint64_t numberOf(const QJsonObject& message, const char* key) {
    return static_cast<std::uint64_t>(message.value(QLatin1String(key)).toInteger());
}

// Removes a folder nothing writes into any more, and runs `done` on a later
// turn of the loop.
void removeFolderLater(const QString& folder, std::function<void()> done) {
    std::unique_ptr<QTemporaryDir> aside = moveFolderAside(folder);
    if (!removeFolderMovedAside(folder, std::move(aside))) {
        logError(tag, "The web view data folder could not be removed completely");
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        if (done) {
            done();
        }
    });
}

using Link = WebViewHelperFacility::Link;

// The text form of the helper's failure, as log lines give an error.
std::string failure(const std::string& what) {
    return Error("WebViewHelperError", what).textForm();
}

// What became of a helper that ended.
std::string endOf(const QProcess& process) {
    if (process.exitStatus() == QProcess::CrashExit) {
        return failure("it crashed");
    }
    return failure("it ended with status " + std::to_string(process.exitCode()));
}

// Once, on a later turn of the loop: the helper goes (killed if it still
// runs), its windows fail and the clearings waiting for it are done here.
void endLink(const std::shared_ptr<Link>& link, std::string why) {
    if (link->ended) {
        return;
    }
    link->ended = true;
    link->why = std::move(why);
    if (link->channel) {
        link->channel->close();
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [link] {
        // One that closed its channel is on its way out; one that hangs is
        // stopped.
        if (link->process && link->process->state() != QProcess::NotRunning &&
            !link->process->waitForFinished(endingMillis)) {
            link->process->kill();
            link->process->waitForFinished(WebViewHelperFacility::stopMillis);
        }
        if (link->why.empty() && link->process) {
            link->why = endOf(*link->process);
        }
        logError(tag, "The web view helper is gone", link->why);
        link->settled = true;
        // Nothing writes into the folders any more.
        std::map<std::uint64_t, Link::Clearing> clearings = std::move(link->clearings);
        link->clearings.clear();
        for (auto& [request, clearing] : clearings) {
            removeFolderLater(clearing.folder, std::move(clearing.done));
        }
        std::vector<std::uint64_t> ids;
        for (const auto& [id, window] : link->windows) {
            ids.push_back(id);
        }
        for (const std::uint64_t id : ids) {
            const auto found = link->windows.find(id);
            if (found != link->windows.end()) {
                found->second->failed(link->why);
            }
        }
    });
}

void handleMessage(const std::shared_ptr<Link>& link, const QJsonObject& message) {
    const QString op = message.value(QLatin1String("op")).toString();
    const auto window = [&]() -> WebViewHelperWindow* {
        const auto found = link->windows.find(numberOf(message, "window"));
        return found != link->windows.end() ? found->second : nullptr;
    };
    if (op == QLatin1String(webviewop::navigation)) {
        WebViewHelperWindow* target = window();
        const bool allow =
            target != nullptr &&
            target->navigate(message.value(QLatin1String("address")).toString().toStdString(),
                             message.value(QLatin1String("mainFrame")).toBool(true));
        link->send(QJsonObject{{QLatin1String("op"), QLatin1String(webviewop::answer)},
                               {QLatin1String("request"), message.value(QLatin1String("request"))},
                               {QLatin1String("allow"), allow}});
    } else if (op == QLatin1String(webviewop::opened)) {
        if (WebViewHelperWindow* target = window()) {
            target->opened();
        }
    } else if (op == QLatin1String(webviewop::closed)) {
        if (WebViewHelperWindow* target = window()) {
            target->closedByUser();
        }
    } else if (op == QLatin1String(webviewop::cleared)) {
        const auto found = link->clearings.find(numberOf(message, "request"));
        if (found != link->clearings.end()) {
            const std::function<void()> done = std::move(found->second.done);
            link->clearings.erase(found);
            if (done) {
                done();
            }
        }
    }
}

}  // namespace

WebViewHelperFacility::WebViewHelperFacility(QString helperPath)
    : helperPath_(std::move(helperPath)) {}

WebViewHelperFacility::~WebViewHelperFacility() {
    if (!link_) {
        return;
    }
    const std::shared_ptr<Link> link = std::move(link_);
    const bool running = !link->ended;
    link->ended = true;
    if (link->channel) {
        // The helper ends when its channel does.
        link->channel->close();
    }
    if (running && link->process && link->process->state() != QProcess::NotRunning) {
        if (!link->process->waitForFinished(stopMillis)) {
            logError(tag, "The web view helper did not end in time");
            link->process->kill();
            link->process->waitForFinished(stopMillis);
        }
    }
    // Whoever waits for a clearing hears of its end all the same.
    for (auto& [request, clearing] : link->clearings) {
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(clearing.done)] {
            if (done) {
                done();
            }
        });
    }
    link->clearings.clear();
}

std::int64_t WebViewHelperFacility::helperProcessId() const {
    if (!link_ || link_->ended || !link_->process) {
        return 0;
    }
    return link_->process->processId();
}

std::shared_ptr<WebViewHelperFacility::Link> WebViewHelperFacility::startHelper() {
    auto link = std::make_shared<Link>();
    const QFileInfo helper(helperPath_);
    if (!helper.isFile() || !helper.isExecutable()) {
        endLink(link, failure(helperPath_.toStdString() +
                              (helper.exists() ? " is not executable" : " is missing")));
        return link;
    }
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        endLink(link, failure(std::string("no channel to it: ") + std::strerror(errno)));
        return link;
    }
    const int helperEnd = ends[1];
    link->channel = std::make_unique<WebViewChannel>(ends[0]);
    const std::weak_ptr<Link> weak = link;
    link->channel->onMessage = [weak](const QJsonObject& message) {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            handleMessage(held, message);
        }
    };
    link->channel->onEnded = [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            endLink(held, {});
        }
    };

    link->process = std::make_unique<QProcess>();
    QProcess& process = *link->process;
    process.setProgram(helper.absoluteFilePath());
    process.setArguments({QStringLiteral("--channel"), QString::number(helperChannelDescriptor)});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([helperEnd] {
        // Only this end stays open across the exec, under the number the
        // helper is told.
        if (helperEnd == helperChannelDescriptor) {
            ::fcntl(helperEnd, F_SETFD, 0);
        } else {
            ::dup2(helperEnd, helperChannelDescriptor);
        }
    });
    QObject::connect(&process, &QProcess::errorOccurred, &link->context,
                     [weak](QProcess::ProcessError error) {
                         const std::shared_ptr<Link> held = weak.lock();
                         if (held && error == QProcess::FailedToStart) {
                             endLink(held, failure("it could not be started: " +
                                                   held->process->errorString().toStdString()));
                         }
                     });
    QObject::connect(&process, &QProcess::finished, &link->context, [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            endLink(held, {});
        }
    });
    process.start();
    ::close(helperEnd);
    return link;
}

std::unique_ptr<WebViewWindow> WebViewHelperFacility::open(const WebViewOptions& options) {
    if (!link_ || link_->ended) {
        link_ = startHelper();
    }
    const std::shared_ptr<Link> link = link_;
    const std::uint64_t id = ++nextWindow_;
    auto window = std::make_unique<WebViewHelperWindow>(link, id);
    QJsonObject message = webViewWindowMessage(webviewop::open, id);
    message.insert(QLatin1String("options"), webViewOptionsToJson(options));
    link->send(message);
    // A helper that could not start fails the window with the report of its
    // end, which is still to come.
    const std::weak_ptr<Link> weak = link;
    QObject::connect(&window->openDeadline(), &QTimer::timeout, &window->openDeadline(), [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            endLink(held, failure("it did not open its window in time"));
        }
    });
    window->openDeadline().start(openMillis);
    return window;
}

void WebViewHelperFacility::clearBrowsingData(const std::string& dataFolder,
                                              std::function<void()> done) {
    const QString folder = QString::fromStdString(dataFolder);
    if (!link_ || link_->settled) {
        removeFolderLater(folder, std::move(done));
        return;
    }
    // A helper on its way out may still write: the folder goes after it.
    const std::uint64_t request = ++link_->nextRequest;
    link_->clearings[request] = Link::Clearing{folder, std::move(done)};
    link_->send(QJsonObject{{QLatin1String("op"), QLatin1String(webviewop::clear)},
                            {QLatin1String("request"), number(request)},
                            {QLatin1String("dataFolder"), folder}});
}

}  // namespace qr
