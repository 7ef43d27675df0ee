#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "cloud/WebView.hpp"

class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

namespace qr {

class GuardedWebPage;

// A web view window on QtWebEngine: a frameless top-level widget with its own
// title bar above the page. The page opens no other windows, grants no
// permission and accepts no certificate error.
class WebViewWidget : public QWidget {
    Q_OBJECT
public:
    // `profile` is the data folder's, kept by whoever made the window for
    // longer than the window lives.
    WebViewWidget(const WebViewOptions& options, QWebEngineProfile* profile);
    ~WebViewWidget() override;

    // Both asked on the widget's thread; either may be empty.
    WebViewWindow::NavigationCallback onNavigation;
    std::function<void()> onClosedByUser;

    void load(const std::string& address);
    // Closes without calling onClosedByUser. Either way a closed window's
    // page dialog ends.
    void closeQuietly();

    int titleBarHeight() const;
    QWidget* titleBar() const { return titleBar_; }
    QWebEngineProfile* profile() const { return profile_; }
    QWebEnginePage* page() const;
    QWebEngineView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void forgetHistory();

    bool forgetHistoryOnClose_ = false;
    bool quiet_ = false;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    GuardedWebPage* page_ = nullptr;
    QWidget* titleBar_ = nullptr;
};

}  // namespace qr
