#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Version.hpp"
#include "app/ProgramFolder.hpp"
#include "app/RealServices.hpp"
#include "app/Screens.hpp"
#include "app/SingleCopy.hpp"
#include "app/StartupProbe.hpp"
#include "core/AppServices.hpp"
#include "core/UserFolders.hpp"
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

    // Before anything may change it: a relative start path names a file in
    // the folder the program was started in (empty when that is unknown).
    std::error_code unknown;
    const std::filesystem::path startFolder = std::filesystem::current_path(unknown);
    const char* searchPath = std::getenv("PATH");
    const std::filesystem::path folder = qr::programFolder(
        argc > 0 ? argv[0] : "", searchPath != nullptr ? searchPath : "", startFolder);

    // No GL context is shared or made here: the sign-in window's browser
    // engine runs in the web view helper.
    QApplication application(argc, argv);
    // The name the window system and Qt know the program by, the same as its
    // per-user folders carry (applicationDataFolder).
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(qr::appVersion));

    // One copy per user: two would share the controllers' replies on the
    // discovery port and write one favourites database. A later start hands
    // over before it binds a socket or opens the database, and ends. The lock
    // is beside that database, so that every start that would open it finds
    // the lock, whatever its runtime or cache folder; a profile with a data
    // folder of its own is a copy of its own.
    qr::CopyClaim copy = qr::claimUserCopy(qr::userCopyFolder(qr::applicationDataFolder()));
    switch (copy.outcome) {
        case qr::CopyClaim::Outcome::first:
            break;
        case qr::CopyClaim::Outcome::handedOver:
            qr::logInfo("main",
                        "The program already runs for this user: its window comes to the front, "
                        "and this start ends");
            return 0;
        case qr::CopyClaim::Outcome::holderSilent:
            qr::logError("main",
                         "The program already runs for this user but does not answer; this start "
                         "ends");
            return 1;
        case qr::CopyClaim::Outcome::noLock:
            qr::logError("main",
                         "The data folder is not this user's alone, so it takes no lock: a copy "
                         "that may run already is not looked for");
            break;
    }
    qr::StartupProbe probe;

    // The web view helper and the build settings (a client secret, the login
    // key) are looked up beside the program, never in the folder it was
    // started from: a file someone left there must not be taken for ours.
    QString helper;
    if (!folder.empty()) {
        qr::BuildSettings::load(folder);
        helper = QString::fromStdString((folder / qr::webViewHelperName).string());
    } else {
        qr::logError("main",
                     "The program's own folder cannot be found: it starts without the build "
                     "settings beside it and without the sign-in window");
        if (const char* file = std::getenv(qr::BuildSettings::environmentVariable);
            file != nullptr && *file != '\0') {
            qr::BuildSettings::loadFile(file);
        }
    }
    if (!qr::LoginKey::loadConfigured()) {
        qr::logInfo("main",
                    "No valid login key is configured: devices that need a login will refuse it");
    }
    qr::theme::applyAppFont();

    // Destroyed in reverse: the window and its screens, then the services,
    // then the application object.
    qr::AppServices services(qr::realServiceMakers(helper));
    const auto window = qr::startApplicationWindow(services);
    if (copy.first) {
        copy.first->onHandover([shown = window.get()] { qr::showAndFocusWindow(*shown); });
    }
    probe.watch(*window);
    return application.exec();
}
