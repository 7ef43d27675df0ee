/*
 * Runs the helper's side of the channel. Each message from the program is dispatched by its "op":
 * it opens, loads, closes or releases a window kept in windows_ under the program's id, or clears
 * a data folder's browsing data. Each window's navigation callback sends a question with a fresh
 * request number, then blocks in channel_.waitFor until the matching answer comes or answerMillis
 * passes, and refuses on timeout. A clearing's reply is wrapped by alive_, which end() and the
 * destructor revoke before anything else.
 */
#include "ui/webview/WebViewHost.hpp"

#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

// A missing or non-numeric key reads as 0, so a message without "window" looks up id 0.
std::uint64_t numberOf(const QJsonObject& message, const char* key) {
    return static_cast<std::uint64_t>(message.value(QLatin1String(key)).toInteger());
}

QJsonObject windowMessage(const char* op, std::uint64_t window) {
    return QJsonObject{{QLatin1String("op"), QLatin1String(op)},
                       {QLatin1String("window"), static_cast<qint64>(window)}};
}

}  // namespace

WebViewHost::WebViewHost(WebViewChannel& channel) : channel_(channel) {
    // The callback captures this; both the destructor and end() reset it.
    channel_.onMessage = [this](const QJsonObject& message) { handle(message); };
    // The program asks now and then whether this process still reads.
    channel_.answerPings();
}

WebViewHost::~WebViewHost() {
    alive_.revoke();
    channel_.onMessage = nullptr;
    // The windows go before the facility that holds their profiles.
    windows_.clear();
}

void WebViewHost::end() {
    alive_.revoke();
    channel_.onMessage = nullptr;
    // The windows go first, since the facility holds their profiles.
    windows_.clear();
    const std::vector<WebViewProfile::CookieFile> files = facility_.close();
    if (!WebViewProfile::waitUntilWritten(files, cookieWriteLimit)) {
        logError(tag, "The engine did not write the cookies of its profiles in time");
    }
}

void WebViewHost::handle(const QJsonObject& message) {
    const QString op = message.value(QLatin1String("op")).toString();
    const std::uint64_t id = numberOf(message, "window");
    const auto found = windows_.find(id);
    // Null for an id never opened or already released, so load and close for such an id are
    // ignored.
    WebViewWindow* window = found != windows_.end() ? found->second.get() : nullptr;
    if (op == QLatin1String(webviewop::open)) {
        open(id, webViewOptionsFromJson(message.value(QLatin1String("options")).toObject()));
    } else if (op == QLatin1String(webviewop::load)) {
        if (window != nullptr) {
            window->load(message.value(QLatin1String("address")).toString().toStdString());
        }
    } else if (op == QLatin1String(webviewop::close)) {
        if (window != nullptr) {
            window->close();
        }
    } else if (op == QLatin1String(webviewop::release)) {
        // Release destroys the window; close only closes it, and its entry stays until release.
        if (found != windows_.end()) {
            windows_.erase(found);
        }
    } else if (op == QLatin1String(webviewop::clear)) {
        const QJsonValue request = message.value(QLatin1String("request"));
        facility_.clearBrowsingData(
            message.value(QLatin1String("dataFolder")).toString().toStdString(),
            alive_.guard([this, request] {
                channel_.send(QJsonObject{{QLatin1String("op"), QLatin1String(webviewop::cleared)},
                                          {QLatin1String("request"), request}});
            }));
    } else if (op != QLatin1String(webviewop::answer)) {
        // An answer that came too late has nobody waiting for it.
        logError(tag, "The web view helper got an unknown message", op.toStdString());
    }
}

void WebViewHost::open(std::uint64_t id, const WebViewOptions& options) {
    // A second open for the same id makes no window and sends no second "opened".
    if (windows_.contains(id)) {
        return;
    }
    std::unique_ptr<WebViewWindow> window = facility_.open(options);
    window->onNavigation = [this, id](const std::string& address, bool mainFrame) {
        return ask(id, address, mainFrame);
    };
    window->onClosed = [this, id] { channel_.send(windowMessage(webviewop::closed, id)); };
    windows_[id] = std::move(window);
    // Sent only once the window is in windows_, so a load that follows finds it.
    channel_.send(windowMessage(webviewop::opened, id));
}

bool WebViewHost::ask(std::uint64_t window, const std::string& address, bool mainFrame) {
    // Pre-incremented, so the first request is 1 and none is 0; a message without "request" reads
    // as 0 and so never matches.
    const std::uint64_t request = ++nextRequest_;
    QJsonObject question = windowMessage(webviewop::navigation, window);
    question.insert(QLatin1String("request"), static_cast<qint64>(request));
    question.insert(QLatin1String("address"), QString::fromStdString(address));
    question.insert(QLatin1String("mainFrame"), mainFrame);
    channel_.send(question);
    const std::optional<QJsonObject> answer = channel_.waitFor(
        [request](const QJsonObject& message) {
            return message.value(QLatin1String("op")).toString() ==
                       QLatin1String(webviewop::answer) &&
                   numberOf(message, "request") == request;
        },
        answerMillis);
    if (!answer) {
        // A closed channel can bring no answer, so only a timeout on an open channel is logged.
        if (channel_.isOpen()) {
            logError(tag, "The program did not answer for an address in time");
        }
        return false;
    }
    // A missing or non-boolean "allow" refuses the address.
    return answer->value(QLatin1String("allow")).toBool(false);
}

}  // namespace qr
