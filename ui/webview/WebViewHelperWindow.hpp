#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/WebView.hpp"
#include "ui/webview/WebViewHelperLink.hpp"

namespace qr {

// A window of the helper's, as the program holds it.
class WebViewHelperWindow : public WebViewWindow {
public:
    // `late` runs when the window has not opened by the deadline set with
    // expectOpenWithin.
    WebViewHelperWindow(std::shared_ptr<WebViewHelperFacility::Link> link, std::uint64_t id,
                        std::function<void()> late);
    ~WebViewHelperWindow() override;

    void load(const std::string& address) override;
    void close() override;

    void expectOpenWithin(int millis) { openDeadline_.setAfter(millis); }
    void opened() { openDeadline_.cancel(); }

    bool navigate(const std::string& address, bool mainFrame);

    // The owner may let go of the window from inside any of these.
    void closedByUser();
    void failed(const std::string& why);

private:
    std::weak_ptr<WebViewHelperFacility::Link> link_;
    std::uint64_t id_;
    bool gone_ = false;
    Alarm openDeadline_;
};

}  // namespace qr
