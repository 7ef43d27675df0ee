#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <cstddef>
#include <functional>

class QDialog;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace qr {

class WebViewWidget;

// The page of the sign-in window: every address it is about to load is asked
// for first, and it never opens a window of its own. What its scripts write
// to the console (their uncaught errors among it) goes to the developer's
// log as the page's, escaped and cut to consoleTextBytes, never raw to the
// output the program's own lines share.
//
// The dialogs its scripts open (alert, confirm, prompt) each run an event
// loop of their own, from inside the engine; a window, a page or a profile
// deleted in that loop would be deleted under the dialog's feet. So whatever
// lets go of them goes through afterDialogs.
class GuardedWebPage : public QWebEnginePage {
public:
    GuardedWebPage(QWebEngineProfile* profile, WebViewWidget* owner, QObject* parent);

    static constexpr std::size_t consoleTextBytes = 800;

    // Ends the dialog this page shows, if any, as its Cancel would; its loop
    // returns once control gets back to it.
    void endDialog();
    static bool dialogsRunning();
    // Runs `step` now when no page shows a dialog; else ends every page
    // dialog and runs `step` from the event loop once they have all
    // returned.
    static void afterDialogs(std::function<void()> step);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

    // The engine's code for a load cut off by a change of the network, and
    // how often such a load is made again: after 250 ms, then twice as long
    // each time (about 8 s in all).
    static constexpr int networkChangedError = -21;
    static constexpr int networkChangedRetries = 5;
    static constexpr int networkChangedFirstPauseMillis = 250;

private:
    // Shows `dialog` until it is answered or ended; its result.
    int run(QDialog& dialog);
    void onLoading(const QWebEngineLoadingInfo& info);

    WebViewWidget* owner_;
    QDialog* dialog_ = nullptr;
    // Loads made again, in a row, after a change of the network.
    int networkRetries_ = 0;
};

}  // namespace qr
