#include <cstdio>
#include <filesystem>

#include "Version.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"

int main(int argc, char** argv) {
    (void)argc;
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    qr::BuildSettings::load(ec ? std::filesystem::current_path() : exe.parent_path());
    if (!qr::LoginKey::loadConfigured()) {
        qr::logInfo("main",
                    "No valid login key is configured: devices that need a login will refuse it");
    }
    (void)argv;
    std::printf("%s %s\n", qr::appName, qr::appVersion);
    return 0;
}
