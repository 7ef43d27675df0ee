#pragma once

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "cloud/WebView.hpp"
#include "device/base/LivenessGuard.hpp"
#include "ui/webview/WebEngineFacility.hpp"
#include "ui/webview/WebViewChannel.hpp"

namespace qr {

// The web view helper's side of the channel: the windows the program opens,
// on the browser engine of this process, and their reports sent back. Every
// address a window is about to load waits for the program's answer.
class WebViewHost {
public:
    explicit WebViewHost(WebViewChannel& channel);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // How long an address waits for the program's answer before it is
    // refused.
    static constexpr int answerMillis = 30000;
    // How long the end waits for the engine to write the cookies of the
    // profiles that went: it takes some tens of milliseconds, and the
    // program gives an asked end 5 s in all, the engine's close included.
    static constexpr std::chrono::milliseconds cookieWriteLimit{2000};

    // Once the channel has ended and no page dialog runs: every window and
    // profile goes, and the engine gets up to cookieWriteLimit to write what
    // the profiles' cookie stores hold, which would otherwise be lost with a
    // process that ends before it has.
    void end();

private:
    void handle(const QJsonObject& message);
    void open(std::uint64_t id, const WebViewOptions& options);
    bool ask(std::uint64_t window, const std::string& address, bool mainFrame);

    WebViewChannel& channel_;
    // Before the windows, which it outlives.
    WebEngineFacility facility_;
    std::map<std::uint64_t, std::unique_ptr<WebViewWindow>> windows_;
    std::uint64_t nextRequest_ = 0;
    LivenessGuard alive_;
};

}  // namespace qr
