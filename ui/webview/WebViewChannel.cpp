#include "ui/webview/WebViewChannel.hpp"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTimer>

#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebViewChannel";

}  // namespace

QJsonObject webViewOptionsToJson(const WebViewOptions& options) {
    return QJsonObject{
        {QLatin1String("width"), options.width},
        {QLatin1String("height"), options.height},
        {QLatin1String("title"), QString::fromStdString(options.title)},
        {QLatin1String("titleBarHeight"), options.titleBarHeight},
        {QLatin1String("dataFolder"), QString::fromStdString(options.dataFolder)},
        {QLatin1String("maximized"), options.maximized},
        {QLatin1String("forgetHistoryOnClose"), options.forgetHistoryOnClose},
    };
}

WebViewOptions webViewOptionsFromJson(const QJsonObject& json) {
    const WebViewOptions defaults;
    WebViewOptions options;
    options.width = json.value(QLatin1String("width")).toInt(defaults.width);
    options.height = json.value(QLatin1String("height")).toInt(defaults.height);
    options.title = json.value(QLatin1String("title")).toString().toStdString();
    options.titleBarHeight =
        json.value(QLatin1String("titleBarHeight")).toInt(defaults.titleBarHeight);
    options.dataFolder = json.value(QLatin1String("dataFolder")).toString().toStdString();
    options.maximized = json.value(QLatin1String("maximized")).toBool(defaults.maximized);
    options.forgetHistoryOnClose =
        json.value(QLatin1String("forgetHistoryOnClose")).toBool(defaults.forgetHistoryOnClose);
    return options;
}

WebViewChannel::WebViewChannel(qintptr descriptor, QObject* parent) : QObject(parent) {
    if (!socket_.setSocketDescriptor(descriptor)) {
        logError(tag, "The channel to the web view could not be opened",
                 socket_.errorString().toStdString());
        ended_ = true;
        QTimer::singleShot(0, this, [this] { end(); });
        return;
    }
    connect(&socket_, &QLocalSocket::readyRead, this, [this] { readAvailable(); });
    connect(&socket_, &QLocalSocket::disconnected, this, [this] { end(); });
    connect(&socket_, &QLocalSocket::errorOccurred, this, [this] { end(); });
    // Whatever the other end wrote before this end existed.
    QTimer::singleShot(0, this, [this] { readAvailable(); });
}

WebViewChannel::~WebViewChannel() {
    close();
}

void WebViewChannel::send(const QJsonObject& message) {
    if (ended_) {
        return;
    }
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    socket_.write(line);
    socket_.flush();
}

void WebViewChannel::readWaiting() {
    if (ended_) {
        return;
    }
    socket_.waitForReadyRead(0);
    readAvailable();
}

void WebViewChannel::close() {
    ended_ = true;
    endReported_ = true;
    socket_.disconnect(this);
    socket_.abort();
}

std::optional<QJsonObject> WebViewChannel::waitFor(
    const std::function<bool(const QJsonObject&)>& wanted, int timeoutMillis) {
    ++waiting_;
    const QDeadlineTimer deadline(timeoutMillis);
    std::optional<QJsonObject> found;
    // Looked for among what came meanwhile, oldest first; what is not it
    // keeps its place in the queue.
    std::size_t looked = 0;
    while (!found) {
        for (; looked < received_.size(); ++looked) {
            if (wanted(received_[looked])) {
                found = received_[looked];
                received_.erase(received_.begin() + static_cast<std::ptrdiff_t>(looked));
                break;
            }
        }
        if (found || ended_ || deadline.hasExpired()) {
            break;
        }
        // What the socket took in before (inside a handler that ran the
        // event loop) is looked at first: waiting would not see it.
        if (socket_.bytesAvailable() > 0) {
            readAvailable();
            continue;
        }
        if (!socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (socket_.state() != QLocalSocket::ConnectedState) {
                end();
            }
            continue;
        }
        readAvailable();
    }
    --waiting_;
    if (!received_.empty()) {
        deliverLater();
    }
    return found;
}

void WebViewChannel::readAvailable() {
    // A handler that runs the event loop (a page dialog, a wait of the
    // engine's) lets the socket take in what comes meanwhile, but the socket
    // tells of it only once its report in hand has been handled, which is
    // this one: what it holds when the handlers return would otherwise wait
    // for whatever comes next, perhaps nothing.
    do {
        if (!takeIn()) {
            return;
        }
        deliver();
    } while (socket_.bytesAvailable() > 0);
}

bool WebViewChannel::takeIn() {
    if (ended_ && socket_.bytesAvailable() == 0) {
        return false;
    }
    if (ended_ && !failure_.empty()) {
        return false;
    }
    // In pieces, so that no more than one line's worth beyond the cap is
    // ever held.
    while (socket_.bytesAvailable() > 0) {
        const qsizetype before = buffer_.size();
        buffer_.append(socket_.read(maxLineBytes));
        qsizetype start = 0;
        for (qsizetype end = buffer_.indexOf('\n', before); end >= 0;
             end = buffer_.indexOf('\n', start)) {
            if (end - start > maxLineBytes) {
                break;
            }
            QJsonParseError error{};
            const QJsonDocument document =
                QJsonDocument::fromJson(buffer_.mid(start, end - start), &error);
            start = end + 1;
            if (!document.isObject()) {
                logError(tag, "A message of the web view could not be read",
                         error.errorString().toStdString());
                continue;
            }
            const QJsonObject message = document.object();
            if (answerPings_ &&
                message.value(QLatin1String("op")).toString() == QLatin1String(webviewop::ping)) {
                send(QJsonObject{
                    {QLatin1String("op"), QLatin1String(webviewop::pong)},
                    {QLatin1String("request"), message.value(QLatin1String("request"))}});
                continue;
            }
            received_.push_back(message);
        }
        buffer_.remove(0, start);
        const qsizetype lineEnd = buffer_.indexOf('\n');
        if (buffer_.size() > maxLineBytes && (lineEnd < 0 || lineEnd > maxLineBytes)) {
            failure_ = "a message longer than " + std::to_string(maxLineBytes) + " bytes";
            logError(tag, "The channel to the web view ends", failure_);
            buffer_.clear();
            buffer_.squeeze();
            socket_.disconnect(this);
            socket_.abort();
            // What was whole before it is still handed on.
            end();
            deliver();
            return false;
        }
    }
    return true;
}

void WebViewChannel::deliver() {
    // A handler that waits, or that runs the event loop, gets the next
    // message only once it has returned.
    if (waiting_ > 0 || delivering_) {
        return;
    }
    delivering_ = true;
    while (!received_.empty() && waiting_ == 0) {
        const QJsonObject message = received_.front();
        received_.pop_front();
        const MessageCallback handle = onMessage;
        if (handle) {
            handle(message);
        }
    }
    delivering_ = false;
    if (ended_ && received_.empty()) {
        end();
    }
}

void WebViewChannel::deliverLater() {
    if (deliveryPosted_) {
        return;
    }
    deliveryPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        deliveryPosted_ = false;
        deliver();
    });
}

void WebViewChannel::end() {
    ended_ = true;
    if (endReported_) {
        return;
    }
    // What came before the end is handed on first.
    if (!received_.empty() || waiting_ > 0 || delivering_) {
        deliverLater();
        return;
    }
    endReported_ = true;
    QTimer::singleShot(0, this, [this] {
        const std::function<void()> ended = onEnded;
        if (ended) {
            ended();
        }
    });
}

}  // namespace qr
