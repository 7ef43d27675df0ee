#include "ui/webview/WebEngineWindow.hpp"

#include "ui/webview/GuardedWebPage.hpp"

namespace qr {

WebEngineWindow::WebEngineWindow(WebViewWidget* widget) : widget_(widget) {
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

WebEngineWindow::~WebEngineWindow() {
    if (widget_) {
        widget_->onNavigation = nullptr;
        widget_->onClosedByUser = nullptr;
        widget_->closeQuietly();
        // The owner may let go of the window from inside one of its
        // reports, or of its page's dialog: the widget goes once that has
        // returned.
        GuardedWebPage::afterDialogs([widget = widget_] {
            if (widget) {
                widget->deleteLater();
            }
        });
    }
}

void WebEngineWindow::load(const std::string& address) {
    if (widget_) {
        widget_->load(address);
    }
}

void WebEngineWindow::close() {
    if (widget_) {
        widget_->closeQuietly();
    }
}

}  // namespace qr
