#include <cstdio>
#include <filesystem>

#include "Version.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"
#include "ui/webview/WebViewTitleBar.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A start that only draws a web view window's title bar starts nothing
    // else of the application.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto launch = qr::titleBarLaunch(arguments)) {
        return qr::runWebViewTitleBar(*launch);
    }
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    qr::BuildSettings::load(ec ? std::filesystem::current_path() : exe.parent_path());
    if (!qr::LoginKey::loadConfigured()) {
        qr::logInfo("main",
                    "No valid login key is configured: devices that need a login will refuse it");
    }
    std::printf("%s %s\n", qr::appName, qr::appVersion);
    return 0;
}
