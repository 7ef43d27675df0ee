#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

#include "cloud/WebView.hpp"

namespace qr {

// What the program and its web view helper say to each other: one JSON
// object a line, each with its "op".
namespace webviewop {
// Program to helper.
inline constexpr const char* open = "open";        // window, options
inline constexpr const char* load = "load";        // window, address
inline constexpr const char* close = "close";      // window
inline constexpr const char* release = "release";  // window
inline constexpr const char* clear = "clear";      // request, dataFolder
inline constexpr const char* answer = "answer";    // request, allow
// Helper to program.
inline constexpr const char* opened = "opened";          // window
inline constexpr const char* navigation = "navigation";  // window, request, address, mainFrame
inline constexpr const char* closed = "closed";          // window
inline constexpr const char* cleared = "cleared";        // request
}  // namespace webviewop

// The options of an "open", as they travel.
QJsonObject webViewOptionsToJson(const WebViewOptions& options);
WebViewOptions webViewOptionsFromJson(const QJsonObject& json);

// One end of the stream socket between the program and its web view helper
// (a socket pair: no name anyone else could connect to). Messages are handed
// to onMessage in the order they came, from the event loop.
class WebViewChannel : public QObject {
public:
    using MessageCallback = std::function<void(const QJsonObject& message)>;

    // Takes over `descriptor`, a connected stream socket.
    explicit WebViewChannel(qintptr descriptor, QObject* parent = nullptr);
    ~WebViewChannel() override;

    MessageCallback onMessage;
    // The other end went (or this one could not be used); called once, from
    // the event loop, and never after close().
    std::function<void()> onEnded;

    bool isOpen() const { return !ended_; }
    // Written at once as far as the socket takes it; the rest follows from
    // the event loop.
    void send(const QJsonObject& message);
    // Ends the channel without reporting it; the other end sees its end.
    void close();

    // Blocks until a message that `wanted` accepts comes, and gives it; none
    // when none came in time or the channel ended. What came before it is
    // handed to onMessage afterwards, from the event loop, in its order.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& wanted,
                                       int timeoutMillis);

private:
    void readAvailable();
    void deliver();
    void deliverLater();
    void end();

    QLocalSocket socket_;
    QByteArray buffer_;
    std::deque<QJsonObject> received_;
    int waiting_ = 0;
    bool delivering_ = false;
    bool deliveryPosted_ = false;
    bool ended_ = false;
    bool endReported_ = false;
};

}  // namespace qr
