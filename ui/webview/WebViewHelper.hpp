#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cloud/WebView.hpp"
#include "device/base/Scheduler.hpp"

namespace qr {

// The file name of the web view helper, installed next to the program.
inline constexpr const char* webViewHelperName = "quillon-remote-webview";

// The browser engine in a process of its own: the web view helper, a small
// executable beside the program that alone links the engine. It is started
// when a window opens and no helper runs, and asked to end once it has had no
// window and no clearing to do for idleMillis (the memory of an engine is
// large; the next window starts a new one). A helper that cannot start, that
// ends, or that stops answering fails its windows (onFailed). The engine's
// start-up cost (its libraries, its GL context) is paid there, and only by a
// run that opens a window. Nothing here waits for the helper: a helper that
// is slow to end is killed later, from the event loop.
//
// The helper inherits the environment, the engine's settings among it.
class WebViewHelperFacility : public WebViewFacility {
public:
    // Every deadline below runs on `scheduler`, which outlives the facility
    // and the helpers it started.
    explicit WebViewHelperFacility(QString helperPath, Scheduler& scheduler = Scheduler::system());
    WebViewHelperFacility(const WebViewHelperFacility&) = delete;
    WebViewHelperFacility& operator=(const WebViewHelperFacility&) = delete;
    // Asks the helper to end: its channel closes, and it is given stopMillis
    // to close its engine (which writes its cookies on its way out) before it
    // is killed.
    ~WebViewHelperFacility() override;
    static constexpr int stopMillis = 5000;
    // How long a window may take to open (the helper's start among it)
    // before the helper counts as failed.
    static constexpr int openMillis = 30000;
    // How long a helper without a window or a clearing is kept for the next.
    static constexpr int idleMillis = 30000;
    static constexpr int pingMillis = 5000;
    static constexpr int answerMillis = 20000;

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
    Scheduler& scheduler_;
    std::shared_ptr<Link> link_;
    std::uint64_t nextWindow_ = 0;
};

}  // namespace qr
