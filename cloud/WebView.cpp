#include "cloud/WebView.hpp"

#include <QUrl>

#include "core/UserFolders.hpp"

namespace qr {

std::string webViewDataFolder() {
    return QString(applicationDataFolder() + QStringLiteral("/WebView")).toStdString();
}

bool isRedirectAddress(const std::string& address, const std::string& redirectUri) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QUrl redirect(QString::fromStdString(redirectUri), QUrl::StrictMode);
    if (!url.isValid() || !redirect.isValid() || redirect.scheme().isEmpty()) {
        return false;
    }
    // QUrl keeps scheme and host in lower case; the port counts with its
    // scheme's default, so "https://h/" and "https://h:443/" are one place.
    // The path is compared as sent, not decoded.
    const auto defaultPort = [](const QUrl& u) {
        const QString scheme = u.scheme();
        if (scheme == QLatin1String("https")) {
            return u.port(443);
        }
        if (scheme == QLatin1String("http")) {
            return u.port(80);
        }
        return u.port();
    };
    // A browser shows the empty path of an origin as "/".
    const auto path = [](const QUrl& u) {
        const QString p = u.path(QUrl::FullyEncoded);
        return p.isEmpty() && !u.host().isEmpty() ? QStringLiteral("/") : p;
    };
    return url.scheme() == redirect.scheme() && url.host() == redirect.host() &&
           url.userInfo().isEmpty() && defaultPort(url) == defaultPort(redirect) &&
           path(url) == path(redirect);
}

}  // namespace qr
