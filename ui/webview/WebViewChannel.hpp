#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <string>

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
inline constexpr const char* ping = "ping";        // request
// Helper to program.
inline constexpr const char* opened = "opened";          // window
inline constexpr const char* navigation = "navigation";  // window, request, address, mainFrame
inline constexpr const char* closed = "closed";          // window
inline constexpr const char* cleared = "cleared";        // request
inline constexpr const char* pong = "pong";              // request, of the ping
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
    // The other end went (or this one could not be used, or the other end
    // sent more than maxLineBytes without a line end); called once, from the
    // event loop, and never after close().
    std::function<void()> onEnded;
    // A line longer than any message (the longest an address the engine
    // loads may be is 2 MiB) ends the channel rather than the buffer growing
    // on.
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;

    bool isOpen() const { return !ended_; }
    // Why this end ended the channel itself; empty when the other end went.
    const std::string& failure() const { return failure_; }
    // Every "ping" is answered with a "pong" as soon as it is read, even
    // while a handler waits (waitFor), and is not handed to onMessage: the
    // other end learns that this one still reads.
    void answerPings() { answerPings_ = true; }
    // Written at once as far as the socket takes it; the rest follows from
    // the event loop.
    void send(const QJsonObject& message);
    // Reads and hands on what has come, without waiting, before the event
    // loop would.
    void readWaiting();
    // Ends the channel without reporting it; the other end sees its end.
    void close();

    // Blocks until a message that `wanted` accepts comes, and gives it; none
    // when none came in time or the channel ended. What came before it is
    // handed to onMessage afterwards, from the event loop, in its order.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& wanted,
                                       int timeoutMillis);

private:
    void readAvailable();
    // Parses what the socket holds into received_; false once the channel
    // has ended and nothing more is to be handed on.
    bool takeIn();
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
    bool answerPings_ = false;
    std::string failure_;
};

}  // namespace qr
