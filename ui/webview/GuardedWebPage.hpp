#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace qr {

class WebViewWidget;

// The page of the sign-in window: every address it is about to load is asked
// for first, and it never opens a window of its own.
class GuardedWebPage : public QWebEnginePage {
public:
    GuardedWebPage(QWebEngineProfile* profile, WebViewWidget* owner, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    WebViewWidget* owner_;
};

}  // namespace qr
