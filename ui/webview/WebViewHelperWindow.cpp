/*
 * Stands for one window the helper shows. It is registered in its link's window map by id, sends
 * load, close and release through the link, and turns the helper's reports into its callbacks,
 * reporting nothing once closed or failed. The link is held weakly, so once it is gone nothing is
 * sent.
 */
#include "ui/webview/WebViewHelperWindow.hpp"

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include "ui/webview/WebViewChannel.hpp"

namespace qr {

using Link = WebViewHelperFacility::Link;

WebViewHelperWindow::WebViewHelperWindow(std::shared_ptr<Link> link, std::uint64_t id,
                                         std::function<void()> late)
    : link_(link), id_(id), openDeadline_(link->scheduler, std::move(late)) {
    // A raw pointer is kept here; the destructor erases this entry, so the helper's reports cannot
    // reach a destroyed window.
    link->windows[id] = this;
    link->useChanged();
}

WebViewHelperWindow::~WebViewHelperWindow() {
    if (const std::shared_ptr<Link> link = link_.lock()) {
        link->windows.erase(id_);
        // Lets the helper drop the window; send does nothing once the link has ended.
        link->send(webViewWindowMessage(webviewop::release, id_));
        link->useChanged();
    }
}

void WebViewHelperWindow::load(const std::string& address) {
    if (const std::shared_ptr<Link> link = link_.lock()) {
        QJsonObject message = webViewWindowMessage(webviewop::load, id_);
        message.insert(QLatin1String("address"), QString::fromStdString(address));
        link->send(message);
    }
}

void WebViewHelperWindow::close() {
    gone_ = true;
    openDeadline_.cancel();
    if (const std::shared_ptr<Link> link = link_.lock()) {
        link->send(webViewWindowMessage(webviewop::close, id_));
    }
}

bool WebViewHelperWindow::navigate(const std::string& address, bool mainFrame) {
    if (gone_) {
        return false;
    }
    // Copied before the call, so the callback may replace or clear onNavigation while it runs;
    // without a callback, navigation is allowed.
    const NavigationCallback ask = onNavigation;
    return ask ? ask(address, mainFrame) : true;
}

void WebViewHelperWindow::closedByUser() {
    if (gone_) {
        return;
    }
    gone_ = true;
    openDeadline_.cancel();
    const ClosedCallback closed = onClosed;
    if (closed) {
        closed();
    }
}

void WebViewHelperWindow::failed(const std::string& why) {
    if (gone_) {
        return;
    }
    gone_ = true;
    openDeadline_.cancel();
    const FailedCallback failed = onFailed;
    if (failed) {
        failed(why);
    }
}

}  // namespace qr
