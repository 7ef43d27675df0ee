#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cloud/WebView.hpp"

namespace qr {

// The file name of the web view helper, installed next to the program.
inline constexpr const char* webViewHelperName = "quillon-remote-webview";

// The browser engine in a process of its own: the web view helper, a small
// executable beside the program that alone links the engine. It is started
// when the first window opens and stays until the facility goes; a helper
// that cannot start, or that ends, fails its windows (onFailed), and the next
// window starts a new one. The engine's start-up cost (its libraries, its GL
// context) is paid there, and only by a run that opens a window.
//
// The helper inherits the environment, the engine's settings among it.
class WebViewHelperFacility : public WebViewFacility {
public:
    explicit WebViewHelperFacility(QString helperPath);
    WebViewHelperFacility(const WebViewHelperFacility&) = delete;
    WebViewHelperFacility& operator=(const WebViewHelperFacility&) = delete;
    // Ends the helper: it is asked to end, and given stopMillis to close its
    // engine (which writes its cookies on its way out).
    ~WebViewHelperFacility() override;
    static constexpr int stopMillis = 5000;
    // How long a window may take to open (the helper's start among it)
    // before the helper counts as failed.
    static constexpr int openMillis = 30000;

    std::unique_ptr<WebViewWindow> open(const WebViewOptions& options) override;
    // With the helper running, its engine clears the folder's data; without,
    // nothing can be writing into the folder, and it goes here.
    void clearBrowsingData(const std::string& dataFolder, std::function<void()> done) override;

    const QString& helperPath() const { return helperPath_; }
    // The running helper's process id; 0 when none runs.
    std::int64_t helperProcessId() const;

    struct Link;

private:
    std::shared_ptr<Link> startHelper();

    QString helperPath_;
    std::shared_ptr<Link> link_;
    std::uint64_t nextWindow_ = 0;
};

}  // namespace qr
