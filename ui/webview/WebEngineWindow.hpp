#pragma once

#include <QPointer>

#include <string>

#include "cloud/WebView.hpp"
#include "ui/webview/WebViewWidget.hpp"

namespace qr {

// A web view window of the browser engine as its owner holds it: the widget
// it shows, which goes when the window does.
class WebEngineWindow : public WebViewWindow {
public:
    explicit WebEngineWindow(WebViewWidget* widget);
    ~WebEngineWindow() override;

    void load(const std::string& address) override;
    void close() override;

private:
    QPointer<WebViewWidget> widget_;
};

}  // namespace qr
