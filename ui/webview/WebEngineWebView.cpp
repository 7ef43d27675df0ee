#include "ui/webview/WebEngineWebView.hpp"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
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

#include "device/log/Log.hpp"
#include "ui/kit/PlainText.hpp"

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
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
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

WebViewWidget::WebViewWidget(const WebViewOptions& options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      forgetHistoryOnClose_(options.forgetHistoryOnClose) {
    setWindowTitle(QString::fromStdString(options.title));
    resize(options.width, options.height);

    const QString folder = QString::fromStdString(options.dataFolder);
    QDir().mkpath(folder);
    profile_ = new QWebEngineProfile(QStringLiteral("WebView"), this);
    profile_->setPersistentStoragePath(folder);
    profile_->setCachePath(QDir(folder).filePath(QStringLiteral("Cache")));
    // On disk, the cache writes its index once more while the profile goes,
    // from the engine's threads, into a folder it makes anew for it: a cleared
    // folder would come back. Kept in memory, the cache leaves nothing behind.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    QWebEngineCookieStore* cookieStore = profile_->cookieStore();
    connect(cookieStore, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { onCookieAdded(cookie); });
    connect(cookieStore, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { onCookieRemoved(cookie); });
    // The cookies kept in the folder are reported as added too.
    cookieStore->loadAllCookies();
    clearingDeadline_ = new QTimer(this);
    clearingDeadline_->setSingleShot(true);
    connect(clearingDeadline_, &QTimer::timeout, this, [this] {
        logError(tag, "The cookie store did not confirm the deletion of " +
                          std::to_string(cookies_.size()) + " cookies in time");
        finishClearing();
    });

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
    // The profile, a child, outlives this part of the widget; what its store
    // reports from now on has nobody to go to.
    disconnect(profile_->cookieStore(), nullptr, this, nullptr);
    // Whoever waits for a clearing hears of its end all the same.
    runLater(QCoreApplication::instance(), std::move(clearingDone_));
    // The page must go before its profile.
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

void WebViewWidget::clearBrowsingData(std::function<void()> done) {
    clearingDone_.push_back(std::move(done));
    profile_->cookieStore()->deleteAllCookies();
    profile_->clearHttpCache();
    profile_->clearAllVisitedLinks();
    if (!clearingDeadline_->isActive()) {
        clearingDeadline_->start(cookieDeletionTimeoutMillis);
    }
    // Without cookies there is nothing to wait for, but done still comes later.
    QTimer::singleShot(0, this, [this] {
        if (cookies_.empty()) {
            finishClearing();
        }
    });
}

void WebViewWidget::onCookieAdded(const QNetworkCookie& cookie) {
    // A cookie set again replaces the one held; the count never drops to none
    // on the way, so no clearing ends here.
    forgetCookie(cookie);
    cookies_.push_back(cookie);
}

void WebViewWidget::forgetCookie(const QNetworkCookie& cookie) {
    std::erase_if(cookies_,
                  [&cookie](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
}

void WebViewWidget::onCookieRemoved(const QNetworkCookie& cookie) {
    forgetCookie(cookie);
    if (cookies_.empty() && !clearingDone_.empty()) {
        finishClearing();
    }
}

void WebViewWidget::finishClearing() {
    clearingDeadline_->stop();
    std::vector<std::function<void()>> waiting = std::move(clearingDone_);
    clearingDone_.clear();
    // From a turn of its own: the store's signal handler is no place for the
    // caller's next steps. Not tied to this widget, which may be gone by then.
    runLater(QCoreApplication::instance(), std::move(waiting));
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

std::unique_ptr<WebViewWindow> WebEngineFacility::open(const WebViewOptions& options) {
    auto* widget = new WebViewWidget(options);
    current_ = widget;
    return std::make_unique<WebEngineWindow>(widget);
}

void WebEngineFacility::clearBrowsingData(const std::string& dataFolder,
                                          std::function<void()> done) {
    if (current_) {
        current_->clearBrowsingData(std::move(done));
        return;
    }
    // No window has the folder open, but the profile of the last one may still
    // be writing its stores from the engine's threads for a moment, which can
    // make one removal fail half way. Try again until the folder is gone.
    removeFolderThenRun(QString::fromStdString(dataFolder), std::move(done), folderRemovalAttempts);
}

void WebEngineFacility::removeFolderThenRun(const QString& folder, std::function<void()> done,
                                            int attemptsLeft) {
    QDir(folder).removeRecursively();
    if (QFileInfo::exists(folder) && attemptsLeft > 1) {
        QTimer::singleShot(folderRemovalRetryMillis, QCoreApplication::instance(),
                           [folder, done = std::move(done), attemptsLeft]() mutable {
                               removeFolderThenRun(folder, std::move(done), attemptsLeft - 1);
                           });
        return;
    }
    if (QFileInfo::exists(folder)) {
        logError(tag, "The web view's data folder could not be removed");
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        if (done) {
            done();
        }
    });
}

}  // namespace qr
