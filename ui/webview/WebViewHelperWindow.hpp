#pragma once

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/WebView.hpp"
#include "ui/webview/WebViewHelperLink.hpp"

namespace qr {

// A window of the helper's, as the program holds it.
class WebViewHelperWindow : public WebViewWindow {
public:
    WebViewHelperWindow(std::shared_ptr<WebViewHelperFacility::Link> link, std::uint64_t id);
    ~WebViewHelperWindow() override;

    void load(const std::string& address) override;
    void close() override;

    QTimer& openDeadline() { return openDeadline_; }

    void opened() { openDeadline_.stop(); }

    bool navigate(const std::string& address, bool mainFrame);

    // The owner may let go of the window from inside any of these.
    void closedByUser();
    void failed(const std::string& why);

private:
    std::weak_ptr<WebViewHelperFacility::Link> link_;
    std::uint64_t id_;
    bool gone_ = false;
    QTimer openDeadline_;
};

}  // namespace qr
