#include "ui/webview/WebEngineWebView.hpp"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>

#include "device/log/Log.hpp"
#include "ui/kit/PlainText.hpp"
#include "ui/webview/WebViewFolder.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

// Runs each callback on a later turn of `context`'s event loop.
void runLater(QObject* context, std::vector<std::function<void()>> callbacks) {
    QTimer::singleShot(0, context, [callbacks = std::move(callbacks)] {
        for (const std::function<void()>& done : callbacks) {
            if (done) {
                done();
            }
        }
    });
}

// The page of the sign-in window: every address it is about to load is asked
// for first, and it never opens a window of its own.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, WebViewWidget* owner, QObject* parent)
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

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        (void)type;
        const WebViewWindow::NavigationCallback ask = owner_->onNavigation;
        if (!ask) {
            return true;
        }
        return ask(url.toString(QUrl::FullyEncoded).toStdString(), isMainFrame);
    }

    QWebEnginePage* createWindow(WebWindowType type) override {
        (void)type;
        return nullptr;
    }

private:
    WebViewWidget* owner_;
};

// The window's own title bar: its colour, the (empty) title and a close
// button; dragging it moves the window.
class TitleBar : public QWidget {
public:
    TitleBar(const QString& title, int height, QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("webViewTitleBar"));
        setFixedHeight(height);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(webViewTitleBarColour));
        palette.setColor(QPalette::WindowText, theme::color(theme::webViewTitleBarText));
        palette.setColor(QPalette::ButtonText, theme::color(theme::webViewTitleBarText));
        setPalette(palette);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 4, 0);
        auto* label = new PlainTextLabel(title, this);
        label->setObjectName(QStringLiteral("webViewTitle"));
        layout->addWidget(label, 1);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("webViewClose"));
        close->setText(QStringLiteral("\u2715"));
        close->setAutoRaise(true);
        close->setFixedSize(height, height);
        layout->addWidget(close);
        connect(close, &QToolButton::clicked, window, &QWidget::close);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && window()->windowHandle()) {
            window()->windowHandle()->startSystemMove();
        }
        QWidget::mousePressEvent(event);
    }
};

class WebEngineWindow : public WebViewWindow {
public:
    explicit WebEngineWindow(WebViewWidget* widget) : widget_(widget) {
        widget_->onNavigation = [this](const std::string& address, bool mainFrame) {
            const NavigationCallback ask = onNavigation;
            return ask ? ask(address, mainFrame) : true;
        };
        widget_->onClosedByUser = [this] {
            const ClosedCallback closed = onClosed;
            if (closed) {
                closed();
            }
        };
    }

    ~WebEngineWindow() override {
        if (widget_) {
            widget_->onNavigation = nullptr;
            widget_->onClosedByUser = nullptr;
            widget_->closeQuietly();
            // The owner may let go of the window from inside one of its
            // reports: the widget goes once that has returned.
            widget_->deleteLater();
        }
    }

    void load(const std::string& address) override {
        if (widget_) {
            widget_->load(address);
        }
    }

    void close() override {
        if (widget_) {
            widget_->closeQuietly();
        }
    }

private:
    QPointer<WebViewWidget> widget_;
};

}  // namespace

WebViewWidget::WebViewWidget(const WebViewOptions& options, QWebEngineProfile* profile)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      forgetHistoryOnClose_(options.forgetHistoryOnClose),
      profile_(profile) {
    setWindowTitle(QString::fromStdString(options.title));
    resize(options.width, options.height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titleBar_ = new TitleBar(QString::fromStdString(options.title), options.titleBarHeight, this);
    layout->addWidget(titleBar_);
    view_ = new QWebEngineView(this);
    page_ = new GuardedPage(profile_, this, this);
    // Scripts get no window of their own (window.open gives null); links
    // that ask for one get none either (createWindow).
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    view_->setPage(page_);
    layout->addWidget(view_, 1);

    if (options.maximized) {
        showMaximized();
    } else {
        show();
    }
}

WebViewWidget::~WebViewWidget() {
    // The view goes before the page it shows.
    delete view_;
    view_ = nullptr;
    delete page_;
    page_ = nullptr;
}

QWebEnginePage* WebViewWidget::page() const {
    return page_;
}

int WebViewWidget::titleBarHeight() const {
    return titleBar_->height();
}

void WebViewWidget::load(const std::string& address) {
    view_->load(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

void WebViewWidget::closeQuietly() {
    quiet_ = true;
    close();
}

void WebViewWidget::forgetHistory() {
    if (page()) {
        page()->history()->clear();
    }
    profile_->clearAllVisitedLinks();
}

void WebViewWidget::closeEvent(QCloseEvent* event) {
    if (forgetHistoryOnClose_) {
        forgetHistory();
    }
    event->accept();
    if (!quiet_) {
        quiet_ = true;
        const std::function<void()> closed = onClosedByUser;
        if (closed) {
            closed();
        }
    }
}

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

WebEngineFacility::WebEngineFacility() = default;

WebEngineFacility::~WebEngineFacility() {
    for (auto& [path, entry] : folders_) {
        // Pages go before their profile.
        for (const QPointer<WebViewWidget>& window : entry.windows) {
            delete window.data();
        }
        entry.profile.reset();
        // Whoever waits for a clearing hears of its end all the same.
        runLater(QCoreApplication::instance(), std::move(entry.clearingDone));
    }
}

WebEngineFacility::Folder& WebEngineFacility::folder(const QString& path) {
    Folder& entry = folders_[path];
    if (!entry.profile) {
        entry.profile = std::make_unique<WebViewProfile>(path);
    }
    std::erase_if(entry.windows, [](const QPointer<WebViewWidget>& window) { return !window; });
    return entry;
}

std::unique_ptr<WebViewWindow> WebEngineFacility::open(const WebViewOptions& options) {
    Folder& entry = folder(QString::fromStdString(options.dataFolder));
    auto* widget = new WebViewWidget(options, entry.profile->profile());
    entry.windows.emplace_back(widget);
    current_ = widget;
    return std::make_unique<WebEngineWindow>(widget);
}

void WebEngineFacility::clearBrowsingData(const std::string& dataFolder,
                                          std::function<void()> done) {
    const QString path = QString::fromStdString(dataFolder);
    if (folders_.contains(path)) {
        Folder& entry = folder(path);
        if (!entry.windows.empty()) {
            const bool underWay = !entry.clearingDone.empty();
            entry.clearingDone.push_back(std::move(done));
            std::function<void()> then;
            if (!underWay) {
                then = [this, path] { afterCookiesWent(path); };
            }
            entry.profile->forgetCookies(std::move(then));
            return;
        }
    }
    removeFolder(path, std::move(done));
}

void WebEngineFacility::afterCookiesWent(const QString& path) {
    Folder& entry = folder(path);
    const bool shown =
        std::any_of(entry.windows.begin(), entry.windows.end(),
                    [](const QPointer<WebViewWidget>& window) { return window->isVisible(); });
    if (!shown) {
        // Every window went meanwhile, or is about to: the folder goes, and
        // with the profile its cache. The pages of closed windows go first,
        // on this turn of their own.
        for (const QPointer<WebViewWidget>& window : entry.windows) {
            delete window.data();
        }
        removeFolder(path, nullptr);
        return;
    }
    entry.profile->forgetCacheAndVisitedLinks();
    runLater(QCoreApplication::instance(), std::move(entry.clearingDone));
    entry.clearingDone.clear();
}

void WebEngineFacility::removeFolder(const QString& path, std::function<void()> done) {
    // It is moved out of the way before its profile goes, so that what the
    // profile writes on its way out finds no folder to go into.
    std::unique_ptr<WebViewProfile> profile;
    std::vector<std::function<void()>> waiting;
    if (const auto found = folders_.find(path); found != folders_.end()) {
        profile = std::move(found->second.profile);
        waiting = std::move(found->second.clearingDone);
        folders_.erase(found);
    }
    waiting.push_back(std::move(done));
    std::unique_ptr<QTemporaryDir> aside = moveFolderAside(path);
    profile.reset();
    if (!removeFolderMovedAside(path, std::move(aside))) {
        logError(tag, "The web view data folder could not be removed completely");
    }
    runLater(QCoreApplication::instance(), std::move(waiting));
}

}  // namespace qr
