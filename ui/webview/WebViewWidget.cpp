/*
 * Builds a frameless window, a title bar above a view of a GuardedWebPage on the given profile,
 * and shows it at once. Any close, by the title bar's button or otherwise, ends the page's dialog
 * and, if asked, forgets history. It reports to onClosedByUser at most once, and not at all after
 * closeQuietly.
 */
#include "ui/webview/WebViewWidget.hpp"

#include <QCloseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "ui/webview/GuardedWebPage.hpp"
#include "ui/webview/WebViewWindowTitleBar.hpp"

namespace qr {

WebViewWidget::WebViewWidget(const WebViewOptions& options, QWebEngineProfile* profile)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      forgetHistoryOnClose_(options.forgetHistoryOnClose),
      profile_(profile) {
    setWindowTitle(QString::fromStdString(options.title));
    resize(options.width, options.height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titleBar_ = new WebViewWindowTitleBar(QString::fromStdString(options.title),
                                          options.titleBarHeight, this);
    layout->addWidget(titleBar_);
    view_ = new QWebEngineView(this);
    page_ = new GuardedWebPage(profile_, this, this);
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

// Deleting both here, before QWidget's own child cleanup, fixes that order.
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
    // In StrictMode a malformed address gives an invalid URL rather than a repaired one.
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
    // Visited links belong to the profile, so this clears them for every window sharing profile_.
    profile_->clearAllVisitedLinks();
}

void WebViewWidget::closeEvent(QCloseEvent* event) {
    page_->endDialog();
    if (forgetHistoryOnClose_) {
        forgetHistory();
    }
    event->accept();
    if (!quiet_) {
        // Set before the call, so a close reached again from inside the callback does not report
        // twice.
        quiet_ = true;
        // A copy, so the function stays alive if the call resets onClosedByUser or deletes this
        // widget.
        const std::function<void()> closed = onClosedByUser;
        if (closed) {
            closed();
        }
    }
}

}  // namespace qr
