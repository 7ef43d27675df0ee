#include "BrowserStandIn.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace qr::test {

StandInWindow::StandInWindow(BrowserStandIn& owner, WebViewOptions options)
    : owner_(owner), options_(std::move(options)) {}

StandInWindow::~StandInWindow() {
    // The entry is nulled, not erased, so indexes into windows stay stable and a destroyed window
    // shows up as null.
    std::replace(owner_.windows.begin(), owner_.windows.end(), this,
                 static_cast<StandInWindow*>(nullptr));
}

void StandInWindow::load(const std::string& address) {
    owner_.loads.push_back(address);
    navigate(address);
}

void StandInWindow::close() {
    // Unlike closeByUser, this only sets the flag and never calls onClosed.
    closed_ = true;
}

void StandInWindow::navigate(const std::string& address, bool mainFrame) {
    if (closed_) {
        return;
    }
    if (onNavigation && !onNavigation(address, mainFrame)) {
        owner_.refused.push_back(address);
        return;
    }
    // Allows ten redirect hops at most: each followed redirect passes redirectsLeft - 1, and a
    // redirect that arrives with 0 left is not followed.
    fetch(address, 10);
}

void StandInWindow::closeByUser() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (onClosed) {
        // The callback is copied first so it still runs whole if it replaces or clears onClosed
        // while it runs.
        const ClosedCallback closed = onClosed;
        closed();
    }
}

void StandInWindow::fetch(const std::string& address, int redirectsLeft) {
    owner_.fetched.push_back(address);
    QNetworkRequest request{QUrl(QString::fromStdString(address))};
    // Manual redirects let the finished handler see every 3xx and ask onNavigation before it
    // follows one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = owner_.network_.get(request);
    // The window may be gone by the time the reply comes: then nobody hears it.
    QObject::connect(reply, &QNetworkReply::finished, &context_, [this, reply, redirectsLeft] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray location = reply->rawHeader("Location");
        // Anything but a 3xx with a Location stops the walk, and so does a closed window or a
        // used-up budget. For example, a 302 with Location "/x" and 10 left goes on.
        if (closed_ || status < 300 || status >= 400 || location.isEmpty() || redirectsLeft == 0) {
            return;
        }
        const QUrl next = reply->url().resolved(QUrl::fromEncoded(location));
        const std::string text = next.toString(QUrl::FullyEncoded).toStdString();
        if (onNavigation && !onNavigation(text, true)) {
            owner_.refused.push_back(text);
            return;
        }
        fetch(text, redirectsLeft - 1);
    });
}

std::unique_ptr<WebViewWindow> BrowserStandIn::open(const WebViewOptions& options) {
    auto window = std::make_unique<StandInWindow>(*this, options);
    windows.push_back(window.get());
    return window;
}

void BrowserStandIn::clearBrowsingData(const std::string& dataFolder, std::function<void()> done) {
    clearedFolders.push_back(dataFolder);
    // A delay of 0 runs done only after clearBrowsingData has returned, never inside it.
    QTimer::singleShot(0, [done = std::move(done)] {
        if (done) {
            done();
        }
    });
}

}  // namespace qr::test
