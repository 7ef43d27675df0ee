#include "ui/webview/GuardedWebPage.hpp"

#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

#include "ui/webview/WebViewWidget.hpp"

namespace qr {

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
