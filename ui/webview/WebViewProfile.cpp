#include "ui/webview/WebViewProfile.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>
#include <string>
#include <utility>

#include "device/log/Log.hpp"
#include "ui/webview/WebEngineFacility.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

}  // namespace

WebViewProfile::WebViewProfile(const QString& folder) : folder_(folder) {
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

WebViewProfile::CookieFile WebViewProfile::cookieFile() const {
    CookieFile file{QDir(folder_).filePath(QStringLiteral("Cookies")), {}};
    for (const QNetworkCookie& cookie : cookies_) {
        if (!cookie.isSessionCookie()) {
            file.cookies.emplace(cookie.domain(), QString::fromUtf8(cookie.name()), cookie.path());
        }
    }
    return file;
}

bool WebViewProfile::holds(const CookieFile& file) {
    if (!QFileInfo::exists(file.path)) {
        return file.cookies.empty();
    }
    static int connections = 0;
    const QString name = QStringLiteral("webview-cookies-") + QString::number(++connections);
    bool same = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file.path);
        // Read only, and never waiting: a file the engine holds is looked at
        // again on the next turn.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
        if (database.open()) {
            QSqlQuery query(database);
            // The engine keeps session cookies there too, for a restore
            // after a crash, but never reports them as lasting.
            if (query.exec(QStringLiteral(
                    "SELECT host_key, name, path FROM cookies WHERE is_persistent != 0"))) {
                std::set<std::tuple<QString, QString, QString>> found;
                while (query.next()) {
                    found.emplace(query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString());
                }
                same = found == file.cookies;
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return same;
}

bool WebViewProfile::waitUntilWritten(const std::vector<CookieFile>& files,
                                      std::chrono::milliseconds limit) {
    const auto allHeld = [&files] {
        return std::all_of(files.begin(), files.end(),
                           [](const CookieFile& file) { return holds(file); });
    };
    if (allHeld()) {
        return true;
    }
    // The engine's last steps of a profile that went may need this thread's
    // loop as well as its own threads.
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    bool held = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        held = allHeld();
        if (held || waited.elapsed() >= limit.count()) {
            loop.quit();
        }
    });
    look.start();
    loop.exec();
    return held;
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
