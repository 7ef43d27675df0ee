#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <set>
#include <tuple>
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

    // What the folder's cookie file is to hold once the engine has written
    // it: the store's lasting cookies as it reported them (a session cookie
    // is never written). The engine writes the file only now and then while
    // the profile lives, and once more when the profile has gone, from its
    // own threads and without a word; a process that ends before that last
    // write loses what came since the one before.
    struct CookieFile {
        QString path;
        // Domain, name and path of each cookie.
        std::set<std::tuple<QString, QString, QString>> cookies;
    };
    CookieFile cookieFile() const;
    // Whether the file holds exactly those cookies now; a file that is not
    // there holds none, and one the engine is writing holds nothing yet.
    static bool holds(const CookieFile& file);
    // Runs the event loop until every file holds its cookies, or `limit`
    // has passed; whether they all did.
    static bool waitUntilWritten(const std::vector<CookieFile>& files,
                                 std::chrono::milliseconds limit);

private:
    void onCookieAdded(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);
    void forgetCookie(const QNetworkCookie& cookie);
    void cookiesWent();

    QString folder_;
    QWebEngineProfile* profile_ = nullptr;
    std::vector<QNetworkCookie> cookies_;
    bool forgettingCookies_ = false;
    std::vector<std::function<void()>> afterCookies_;
    QTimer* cookieDeadline_ = nullptr;
};

}  // namespace qr
