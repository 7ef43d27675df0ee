#include "ui/webview/WebViewProfile.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <string>
#include <utility>

#include "device/log/Log.hpp"
#include "ui/webview/WebEngineFacility.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

}  // namespace

WebViewProfile::WebViewProfile(const QString& folder) {
    QDir().mkpath(folder);
    profile_ = new QWebEngineProfile(QStringLiteral("WebView"), this);
    profile_->setPersistentStoragePath(folder);
    profile_->setCachePath(QDir(folder).filePath(QStringLiteral("Cache")));
    // On disk, the cache would write its index once more on the profile's
    // way out, into a folder it makes anew for it.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    QWebEngineCookieStore* cookieStore = profile_->cookieStore();
    connect(cookieStore, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { onCookieAdded(cookie); });
    connect(cookieStore, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { onCookieRemoved(cookie); });
    // The cookies kept in the folder are reported as added too.
    cookieStore->loadAllCookies();
    cookieDeadline_ = new QTimer(this);
    cookieDeadline_->setSingleShot(true);
    connect(cookieDeadline_, &QTimer::timeout, this, [this] {
        logError(tag, "The cookie store did not confirm the deletion of " +
                          std::to_string(cookies_.size()) + " cookies in time");
        cookiesWent();
    });
}

WebViewProfile::~WebViewProfile() {
    // The profile, a child, outlives this part; what its store reports from
    // now on has nobody to go to.
    disconnect(profile_->cookieStore(), nullptr, this, nullptr);
}

void WebViewProfile::forgetCookies(std::function<void()> then) {
    if (then) {
        afterCookies_.push_back(std::move(then));
    }
    forgettingCookies_ = true;
    profile_->cookieStore()->deleteAllCookies();
    if (!cookieDeadline_->isActive()) {
        cookieDeadline_->start(WebEngineFacility::cookieDeletionTimeoutMillis);
    }
    // Without cookies there is nothing to wait for, but `then` still comes
    // later.
    QTimer::singleShot(0, this, [this] {
        if (cookies_.empty() && forgettingCookies_) {
            cookiesWent();
        }
    });
}

void WebViewProfile::forgetCacheAndVisitedLinks() {
    profile_->clearHttpCache();
    profile_->clearAllVisitedLinks();
}

void WebViewProfile::onCookieAdded(const QNetworkCookie& cookie) {
    // A cookie set again replaces the one held; the count never drops to none
    // on the way, so no clearing ends here.
    forgetCookie(cookie);
    cookies_.push_back(cookie);
}

void WebViewProfile::forgetCookie(const QNetworkCookie& cookie) {
    std::erase_if(cookies_,
                  [&cookie](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
}

void WebViewProfile::onCookieRemoved(const QNetworkCookie& cookie) {
    forgetCookie(cookie);
    if (cookies_.empty() && forgettingCookies_) {
        cookiesWent();
    }
}

void WebViewProfile::cookiesWent() {
    cookieDeadline_->stop();
    forgettingCookies_ = false;
    // From a turn of its own: the store's signal handler is no place for the
    // next steps, which may let the profile go.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = QPointer<WebViewProfile>(this), then = std::move(afterCookies_)] {
                           for (const std::function<void()>& step : then) {
                               if (self) {
                                   step();
                               }
                           }
                       });
    afterCookies_.clear();
}

}  // namespace qr
