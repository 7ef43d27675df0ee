#pragma once

#include <QNetworkCookie>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/WebView.hpp"

class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

namespace qr {

// The colour of the web view window's title bar (opaque ARGB).
inline constexpr unsigned int webViewTitleBarColour = 0xFF7A6188;

// A web view window on QtWebEngine: a frameless top-level widget with its own
// title bar above the page. Its profile keeps storage and cache in the
// options' data folder. The page opens no other windows, grants no
// permission and accepts no certificate error.
class WebViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit WebViewWidget(const WebViewOptions& options);
    ~WebViewWidget() override;

    // Both asked on the widget's thread; either may be empty.
    WebViewWindow::NavigationCallback onNavigation;
    std::function<void()> onClosedByUser;

    void load(const std::string& address);
    // Closes without calling onClosedByUser.
    void closeQuietly();
    // Forgets cookies, cache and visited addresses of the profile. The cookie
    // store deletes on its own thread: `done` runs on a later turn of the
    // loop once the store has reported every cookie it held deleted, or after
    // cookieDeletionTimeoutMillis when it stays silent.
    void clearBrowsingData(std::function<void()> done);
    static constexpr int cookieDeletionTimeoutMillis = 5000;

    int titleBarHeight() const;
    QWidget* titleBar() const { return titleBar_; }
    QWebEngineProfile* profile() const { return profile_; }
    QWebEnginePage* page() const;
    QWebEngineView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void forgetHistory();
    void onCookieAdded(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);
    void forgetCookie(const QNetworkCookie& cookie);
    void finishClearing();

    // The store's cookies as its signals tell; it offers no other count.
    std::vector<QNetworkCookie> cookies_;
    std::vector<std::function<void()>> clearingDone_;
    QTimer* clearingDeadline_ = nullptr;
    bool forgetHistoryOnClose_ = false;
    bool quiet_ = false;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QWidget* titleBar_ = nullptr;
};

// The platform's browser engine for the cloud account. Needs a QApplication.
class WebEngineFacility : public WebViewFacility {
public:
    std::unique_ptr<WebViewWindow> open(const WebViewOptions& options) override;
    void clearBrowsingData(const std::string& dataFolder, std::function<void()> done) override;

    // The window open now, for the title bar and for tests.
    WebViewWidget* openWidget() const { return current_.data(); }

    // A failed removal is tried again this often, this many times in all.
    static constexpr int folderRemovalRetryMillis = 100;
    static constexpr int folderRemovalAttempts = 50;

private:
    static void removeFolderThenRun(const QString& folder, std::function<void()> done,
                                    int attemptsLeft);

    QPointer<WebViewWidget> current_;
};

}  // namespace qr
