#include "ui/webview/WebViewHelper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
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
    removeDataFolder(folder);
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

bool running(const Link& link) {
    return link.process && link.process->state() != QProcess::NotRunning;
}

void closeHelperEnd(Link& link) {
    if (link.helperEnd >= 0) {
        ::close(link.helperEnd);
        link.helperEnd = -1;
    }
}

// Once the process is gone (or could not be stopped): its windows fail, the
// clearings waiting for it are done here, and the next helper may start.
void settle(const std::shared_ptr<Link>& link) {
    if (link->settled) {
        return;
    }
    link->settled = true;
    link->stopDeadline.cancel();
    if (link->why.empty() && link->process && !running(*link)) {
        link->why = endOf(*link->process);
    }
    // One asked to end that crashed on its way out, or gave up closing its
    // engine, may have lost what it still had to write.
    const bool endedInOrder = link->process && !running(*link) &&
                              link->process->exitStatus() == QProcess::NormalExit &&
                              link->process->exitCode() == 0;
    if (!link->asked || (!link->killed && !endedInOrder)) {
        logError(tag, "The web view helper is gone", link->why);
    }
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
    std::vector<std::function<void()>> next = std::move(link->afterSettled);
    link->afterSettled.clear();
    for (const std::function<void()>& step : next) {
        step();
    }
    // Let go on a later turn: this may run from the process's own report.
    QTimer::singleShot(0, QCoreApplication::instance(), [link] { link->self.reset(); });
}

void settleLater(const std::shared_ptr<Link>& link) {
    QTimer::singleShot(0, QCoreApplication::instance(), [link] { settle(link); });
}

enum class Ending {
    // It closed its channel, or failed otherwise: it is on its way out.
    onItsWay,
    // It is asked to end, and closes its engine first.
    asked,
    // It cannot be used any more (it stopped answering, or its messages
    // cannot be read): it is killed at once.
    killed,
};

void killHelper(Link& link) {
    link.killed = true;
    link.process->kill();
    // The report of its end follows; should none come, it counts as gone.
    link.stopDeadline.setAfter(WebViewHelperFacility::stopMillis);
}

// Once: the channel closes, and the helper goes (killed if it is not gone
// in time); its end is reported from the event loop once the process is gone.
void endLink(const std::shared_ptr<Link>& link, std::string why, Ending ending) {
    if (link->ended) {
        return;
    }
    link->ended = true;
    link->asked = ending == Ending::asked;
    link->why = std::move(why);
    link->heartbeat.cancel();
    link->idle.cancel();
    closeHelperEnd(*link);
    if (link->channel) {
        link->channel->close();
    }
    if (!running(*link)) {
        settleLater(link);
        return;
    }
    if (ending == Ending::killed) {
        killHelper(*link);
        return;
    }
    link->stopDeadline.setAfter(ending == Ending::asked ? WebViewHelperFacility::stopMillis
                                                        : endingMillis);
}

void stopDeadlinePassed(const std::shared_ptr<Link>& link) {
    if (link->settled) {
        return;
    }
    if (link->killed || !running(*link)) {
        logError(tag, "The web view helper could not be stopped");
        settle(link);
        return;
    }
    logError(tag, "The web view helper did not end in time");
    if (link->why.empty()) {
        link->why = failure("it did not end in time");
    }
    killHelper(*link);
}

void beat(const std::shared_ptr<Link>& link) {
    if (link->ended) {
        return;
    }
    if (link->pingWaiting != 0) {
        // Its answer may have come while this loop was busy.
        if (link->channel) {
            link->channel->readWaiting();
        }
        if (!link->ended && link->pingWaiting != 0) {
            endLink(link, failure("it stopped answering"), Ending::killed);
        }
        return;
    }
    link->pingWaiting = ++link->nextRequest;
    link->send(QJsonObject{{QLatin1String("op"), QLatin1String(webviewop::ping)},
                           {QLatin1String("request"), number(link->pingWaiting)}});
    link->heartbeat.setAfter(WebViewHelperFacility::answerMillis);
}

}  // namespace

WebViewHelperFacility::Link::Link(Scheduler& deadlines)
    : scheduler(deadlines),
      heartbeat(deadlines, [this] { beat(shared_from_this()); }),
      idle(deadlines,
           [this] {
               logInfo(tag, "The web view helper ends, unused for " +
                                std::to_string(WebViewHelperFacility::idleMillis / 1000) + " s");
               endLink(shared_from_this(), {}, Ending::asked);
           }),
      stopDeadline(deadlines, [this] { stopDeadlinePassed(shared_from_this()); }) {}

WebViewHelperFacility::Link::~Link() {
    closeHelperEnd(*this);
}

void WebViewHelperFacility::Link::useChanged() {
    if (ended) {
        return;
    }
    if (windows.empty() && clearings.empty()) {
        heartbeat.cancel();
        pingWaiting = 0;
        if (!idle.isSet()) {
            idle.setAfter(WebViewHelperFacility::idleMillis);
        }
        return;
    }
    idle.cancel();
    if (shown && !heartbeat.isSet()) {
        heartbeat.setAfter(WebViewHelperFacility::pingMillis);
    }
}

namespace {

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
        link->shown = true;
        link->useChanged();
        if (WebViewHelperWindow* target = window()) {
            target->opened();
        }
    } else if (op == QLatin1String(webviewop::pong)) {
        if (link->pingWaiting != 0 && numberOf(message, "request") == link->pingWaiting) {
            link->pingWaiting = 0;
            link->heartbeat.cancel();
            link->useChanged();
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
            link->useChanged();
            if (done) {
                done();
            }
        }
    }
}

}  // namespace

WebViewHelperFacility::WebViewHelperFacility(QString helperPath, Scheduler& scheduler)
    : helperPath_(std::move(helperPath)), scheduler_(scheduler) {}

WebViewHelperFacility::~WebViewHelperFacility() {
    if (!link_) {
        return;
    }
    const std::shared_ptr<Link> link = std::move(link_);
    // Its windows report nothing more; its clearings are done once it is
    // gone. It ends when its channel does, and is killed if it has not
    // within stopMillis.
    link->windows.clear();
    endLink(link, {}, Ending::asked);
}

std::int64_t WebViewHelperFacility::helperProcessId() const {
    if (!link_ || link_->ended || !link_->process) {
        return 0;
    }
    return link_->process->processId();
}

namespace {

void launch(const std::shared_ptr<Link>& link) {
    if (link->ended) {
        return;
    }
    link->self = link;
    link->process->start();
    closeHelperEnd(*link);
}

}  // namespace

std::shared_ptr<WebViewHelperFacility::Link> WebViewHelperFacility::startHelper() {
    auto link = std::make_shared<Link>(scheduler_);
    const QFileInfo helper(helperPath_);
    if (!helper.isFile() || !helper.isExecutable()) {
        endLink(link,
                failure(helperPath_.toStdString() +
                        (helper.exists() ? " is not executable" : " is missing")),
                Ending::killed);
        return link;
    }
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        endLink(link, failure(std::string("no channel to it: ") + std::strerror(errno)),
                Ending::killed);
        return link;
    }
    const int helperEnd = ends[1];
    link->helperEnd = helperEnd;
    link->channel = std::make_unique<WebViewChannel>(ends[0]);
    const std::weak_ptr<Link> weak = link;
    link->channel->onMessage = [weak](const QJsonObject& message) {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            handleMessage(held, message);
        }
    };
    link->channel->onEnded = [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            const std::string unreadable = held->channel ? held->channel->failure() : std::string();
            if (unreadable.empty()) {
                endLink(held, {}, Ending::onItsWay);
            } else {
                endLink(held, failure("it sent " + unreadable), Ending::killed);
            }
        }
    };

    link->process = std::make_unique<QProcess>();
    QProcess& process = *link->process;
    process.setProgram(helper.absoluteFilePath());
    process.setArguments({QStringLiteral("--channel"), QString::number(helperChannelDescriptor)});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([helperEnd] {
        // A helper stopped when the program goes is woken then: it finds its
        // channel ended and the program gone, and goes, as it does from there
        // on its own (the program may be gone before any deadline of its own
        // for it runs).
        ::prctl(PR_SET_PDEATHSIG, SIGCONT);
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
                             endLink(held,
                                     failure("it could not be started: " +
                                             held->process->errorString().toStdString()),
                                     Ending::killed);
                         }
                     });
    QObject::connect(&process, &QProcess::finished, &link->context, [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            endLink(held, {}, Ending::onItsWay);
            settleLater(held);
        }
    });
    // The previous helper may still write into the folders on its way out:
    // this one starts once it is gone. What is sent meanwhile waits in the
    // channel.
    if (link_ && !link_->settled) {
        link_->afterSettled.push_back([weak] {
            if (const std::shared_ptr<Link> held = weak.lock()) {
                launch(held);
            }
        });
    } else {
        launch(link);
    }
    return link;
}

std::unique_ptr<WebViewWindow> WebViewHelperFacility::open(const WebViewOptions& options) {
    if (!link_ || link_->ended) {
        link_ = startHelper();
    }
    const std::shared_ptr<Link> link = link_;
    const std::uint64_t id = ++nextWindow_;
    // A helper that could not start fails the window with the report of its
    // end, which is still to come.
    const std::weak_ptr<Link> weak = link;
    auto window = std::make_unique<WebViewHelperWindow>(link, id, [weak] {
        if (const std::shared_ptr<Link> held = weak.lock()) {
            endLink(held, failure("it did not open its window in time"), Ending::killed);
        }
    });
    QJsonObject message = webViewWindowMessage(webviewop::open, id);
    message.insert(QLatin1String("options"), webViewOptionsToJson(options));
    link->send(message);
    window->expectOpenWithin(openMillis);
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
    link_->useChanged();
    link_->send(QJsonObject{{QLatin1String("op"), QLatin1String(webviewop::clear)},
                            {QLatin1String("request"), number(request)},
                            {QLatin1String("dataFolder"), folder}});
}

}  // namespace qr
