#include "ui/webview/GuardedWebPage.hpp"

#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

#include <string>

#include "device/log/DevLog.hpp"
#include "ui/webview/WebViewWidget.hpp"

namespace qr {
namespace {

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

}  // namespace qr
