#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <cstddef>

class QWebEngineProfile;

namespace qr {

class WebViewWidget;

// The page of the sign-in window: every address it is about to load is asked
// for first, and it never opens a window of its own. What its scripts write
// to the console (their uncaught errors among it) goes to the developer's
// log as the page's, escaped and cut to consoleTextBytes, never raw to the
// output the program's own lines share.
class GuardedWebPage : public QWebEnginePage {
public:
    GuardedWebPage(QWebEngineProfile* profile, WebViewWidget* owner, QObject* parent);

    static constexpr std::size_t consoleTextBytes = 800;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    WebViewWidget* owner_;
};

}  // namespace qr
