#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTimer;
class QWebEngineProfile;

namespace qr {

// A data folder's profile, and the cookies its store holds as its signals
// tell (the store offers no other count), which a clearing waits for.
class WebViewProfile : public QObject {
public:
    explicit WebViewProfile(const QString& folder);
    ~WebViewProfile() override;

    QWebEngineProfile* profile() const { return profile_; }
    // Deletes every cookie of the store. `then`, when given, runs on a later
    // turn of the loop once the store has reported each of them deleted, or
    // after cookieDeletionTimeoutMillis when it stays silent; never once the
    // profile has gone.
    void forgetCookies(std::function<void()> then);
    // Only once the cookies are gone: when the engine has cleared the cache
    // it renews the profile's network link, and what of their deletion was
    // still on its way over the old one would be lost with it.
    void forgetCacheAndVisitedLinks();

private:
    void onCookieAdded(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);
    void forgetCookie(const QNetworkCookie& cookie);
    void cookiesWent();

    QWebEngineProfile* profile_ = nullptr;
    std::vector<QNetworkCookie> cookies_;
    bool forgettingCookies_ = false;
    std::vector<std::function<void()>> afterCookies_;
    QTimer* cookieDeadline_ = nullptr;
};

}  // namespace qr
