#include "ui/webview/GuardedWebPage.hpp"

#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include <string>
#include <vector>

#include "device/log/DevLog.hpp"
#include "device/log/Log.hpp"
#include "ui/webview/WebViewWidget.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

// `text` cut to at most `bytes`, at the start of a character.
std::string cut(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    text += " [cut]";
    return text;
}

const char* levelName(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
    switch (level) {
        case QWebEnginePage::InfoMessageLevel:
            return "info";
        case QWebEnginePage::WarningMessageLevel:
            return "warning";
        case QWebEnginePage::ErrorMessageLevel:
            break;
    }
    return "error";
}

// The page dialogs open now, innermost last, and what waits for them.
struct Dialogs {
    std::vector<QPointer<QDialog>> open;
    std::vector<std::function<void()>> after;
    bool afterPosted = false;
};

Dialogs& dialogs() {
    static Dialogs all;
    return all;
}

void runAfterDialogs() {
    Dialogs& all = dialogs();
    all.afterPosted = false;
    if (!all.open.empty()) {
        return;  // another opened meanwhile; its return comes here again
    }
    std::vector<std::function<void()>> steps = std::move(all.after);
    all.after.clear();
    for (const std::function<void()>& step : steps) {
        step();
    }
}

void postAfterDialogs() {
    Dialogs& all = dialogs();
    if (all.afterPosted || all.after.empty()) {
        return;
    }
    all.afterPosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), runAfterDialogs);
}

// Where the page came from, without its path and query: the sign-in pages
// carry secrets in their addresses.
QString origin(const QUrl& securityOrigin) {
    return securityOrigin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                   QUrl::RemoveUserInfo);
}

const char* terminationName(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus:
            return "ended";
        case QWebEnginePage::AbnormalTerminationStatus:
            return "failed";
        case QWebEnginePage::CrashedTerminationStatus:
            return "crashed";
        case QWebEnginePage::KilledTerminationStatus:
            break;
    }
    return "killed";
}

}  // namespace

GuardedWebPage::GuardedWebPage(QWebEngineProfile* profile, WebViewWidget* owner, QObject* parent)
    : QWebEnginePage(profile, parent), owner_(owner) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError& error) {
                QWebEngineCertificateError e = error;
                e.rejectCertificate();
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    // A page that fails leaves the window waiting on an error page, and the
    // program would wait with it: the log says so. The address only by its
    // origin, as above.
    connect(this, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { onLoading(info); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [](RenderProcessTerminationStatus status, int exitCode) {
                if (status != NormalTerminationStatus) {
                    logError(tag, "The web view's page process ended",
                             std::string(terminationName(status)) + ", status " +
                                 std::to_string(exitCode));
                }
            });
}

void GuardedWebPage::onLoading(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        networkRetries_ = 0;
        return;
    }
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
        return;
    }
    const std::string what = origin(info.url()).toStdString() + ": " +
                             info.errorString().toStdString() + " (" +
                             std::to_string(info.errorCode()) + ")";
    // A change of the machine's network (an address that came or went: a
    // cable, Wi-Fi, a VPN, a renewed address) cuts off what was connecting
    // then, and nothing is wrong with the page: a browser loads it again, and
    // this window has no control to do it by. Again and again with growing
    // pauses while the network settles, then the failure stays.
    const bool networkChanged = info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                                info.errorCode() == networkChangedError;
    if (!networkChanged || networkRetries_ >= networkChangedRetries) {
        logError(tag, "A page of the web view did not load", what);
        return;
    }
    const int pause = networkChangedFirstPauseMillis << networkRetries_;
    ++networkRetries_;
    logError(tag, "A page of the web view did not load",
             what + "; it is loaded again in " + std::to_string(pause) + " ms");
    QTimer::singleShot(pause, this, [this, address = info.url()] {
        // Unless another page was asked for meanwhile.
        if (requestedUrl() == address) {
            load(address);
        }
    });
}

void GuardedWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                              const QString& message, int lineNumber,
                                              const QString& sourceID) {
    // Where the script came from may be an address with secrets in it (the
    // account page's carries the access token): only its line is told. The
    // text is cut short enough for its line to be written whole.
    (void)sourceID;
    devLog("WebViewPage", std::string("console ") + levelName(level) + ", line " +
                              std::to_string(lineNumber) + ": " +
                              cut(message.toStdString(), consoleTextBytes));
}

bool GuardedWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                             bool isMainFrame) {
    (void)type;
    const WebViewWindow::NavigationCallback ask = owner_->onNavigation;
    if (!ask) {
        return true;
    }
    return ask(url.toString(QUrl::FullyEncoded).toStdString(), isMainFrame);
}

QWebEnginePage* GuardedWebPage::createWindow(WebWindowType type) {
    (void)type;
    return nullptr;
}

int GuardedWebPage::run(QDialog& dialog) {
    Dialogs& all = dialogs();
    all.open.emplace_back(&dialog);
    QDialog* outer = dialog_;
    dialog_ = &dialog;
    const int result = dialog.exec();
    dialog_ = outer;
    std::erase_if(all.open, [&dialog](const QPointer<QDialog>& open) {
        return open.isNull() || open.data() == &dialog;
    });
    if (all.open.empty()) {
        postAfterDialogs();
    }
    return result;
}

void GuardedWebPage::endDialog() {
    if (dialog_ != nullptr) {
        dialog_->reject();
    }
}

bool GuardedWebPage::dialogsRunning() {
    return !dialogs().open.empty();
}

void GuardedWebPage::afterDialogs(std::function<void()> step) {
    Dialogs& all = dialogs();
    if (all.open.empty()) {
        step();
        return;
    }
    all.after.push_back(std::move(step));
    // Their loops return, innermost first, once control gets back to them.
    for (const QPointer<QDialog>& open : all.open) {
        if (open) {
            open->reject();
        }
    }
}

void GuardedWebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    QMessageBox box(QMessageBox::Information,
                    QStringLiteral("Javascript Alert - %1").arg(origin(securityOrigin)),
                    msg.toHtmlEscaped(), QMessageBox::Ok, owner_->view());
    run(box);
}

bool GuardedWebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    QMessageBox box(QMessageBox::Information,
                    QStringLiteral("Javascript Confirm - %1").arg(origin(securityOrigin)),
                    msg.toHtmlEscaped(), QMessageBox::Ok | QMessageBox::Cancel, owner_->view());
    return run(box) == QMessageBox::Ok;
}

bool GuardedWebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                      const QString& defaultValue, QString* result) {
    QInputDialog prompt(owner_->view());
    prompt.setWindowTitle(QStringLiteral("Javascript Prompt - %1").arg(origin(securityOrigin)));
    prompt.setLabelText(msg.toHtmlEscaped());
    prompt.setTextValue(defaultValue);
    if (run(prompt) != QDialog::Accepted) {
        return false;
    }
    if (result != nullptr) {
        *result = prompt.textValue();
    }
    return true;
}

}  // namespace qr
