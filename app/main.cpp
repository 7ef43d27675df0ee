#include <QApplication>
#include <QCoreApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "Version.hpp"
#include "app/RealServices.hpp"
#include "app/Screens.hpp"
#include "app/StartupProbe.hpp"
#include "core/AppServices.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/webview/WebViewHelper.hpp"
#include "ui/webview/WebViewTitleBar.hpp"

int main(int argc, char** argv) {
    // A start that only draws a web view window's title bar starts nothing
    // else of the application.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto launch = qr::titleBarLaunch(arguments)) {
        return qr::runWebViewTitleBar(*launch);
    }

    // No GL context is shared or made here: the sign-in window's browser
    // engine runs in the web view helper.
    QApplication application(argc, argv);
    // The name the window system and Qt know the program by, the same as its
    // per-user folders carry (applicationDataFolder).
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(qr::appVersion));
    qr::StartupProbe probe;

    // The web view helper and the build settings (a client secret, the login
    // key) are looked up beside the program, never in the folder it was
    // started from: a file someone left there must not be taken for ours.
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdU16String();
    qr::BuildSettings::load(folder);
    if (!qr::LoginKey::loadConfigured()) {
        qr::logInfo("main",
                    "No valid login key is configured: devices that need a login will refuse it");
    }
    qr::theme::applyAppFont();

    // Destroyed in reverse: the window and its screens, then the services,
    // then the application object.
    qr::AppServices services(
        qr::realServiceMakers(QString::fromStdString((folder / qr::webViewHelperName).string())));
    const auto window = qr::startApplicationWindow(services);
    probe.watch(*window);
    return application.exec();
}
