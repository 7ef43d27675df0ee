#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qr {

// How a web view window is made; the defaults are those of the cloud
// account's window. Sizes are of the whole window, title bar included.
struct WebViewOptions {
    int width = 1280;
    int height = 720;
    std::string title{};
    int titleBarHeight = 40;
    // Where the window's cookies, cache and storage live.
    std::string dataFolder{};
    bool maximized = false;
    // The pages carry secrets in their addresses: nothing of where the window
    // went may outlive it.
    bool forgetHistoryOnClose = false;
};

// A separate window with a browser engine. It is driven on the thread that
// made it; its reports are asynchronous.
class WebViewWindow {
public:
    // Asked for every address the window is about to load, its own first
    // load, links, scripts and server redirects among them. False keeps the
    // address from loading.
    using NavigationCallback = std::function<bool(const std::string& address, bool mainFrame)>;
    using ClosedCallback = std::function<void()>;
    using FailedCallback = std::function<void(const std::string& why)>;

    virtual ~WebViewWindow() = default;

    NavigationCallback onNavigation;
    // The user (or the system) closed the window. Not called for close().
    ClosedCallback onClosed;
    // The window could not be shown, or went with its browser engine: it
    // reports nothing more and loads nothing. Not called after close().
    FailedCallback onFailed;

    virtual void load(const std::string& address) = 0;
    // Closes the window without reporting it.
    virtual void close() = 0;
};

// The platform's browser engine.
class WebViewFacility {
public:
    virtual ~WebViewFacility() = default;

    virtual std::unique_ptr<WebViewWindow> open(const WebViewOptions& options) = 0;
    // Forgets cookies, the cache and the visited addresses kept in
    // `dataFolder`; with no window open the folder itself goes. `done` runs
    // later, on the caller's event loop.
    virtual void clearBrowsingData(const std::string& dataFolder, std::function<void()> done) = 0;
};

// The per-user application support directory joined with "WebView".
std::string webViewDataFolder();

// Whether `address` leads to `redirectUri`: the same scheme, host, port and
// path (its query and fragment do not matter). A text that merely starts
// like it does not.
bool isRedirectAddress(const std::string& address, const std::string& redirectUri);

}  // namespace qr
