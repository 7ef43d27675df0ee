#include "app/Screens.hpp"

#include "ui/brond/BrondPage.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/shell/Startup.hpp"

namespace qr {

void installScreens(MainWindow& window, Scheduler& scheduler) {
    installSettingsPage();
    auto* shell = qobject_cast<MainNavigation*>(window.remoteApp().navigator().routeContent(0));
    if (shell != nullptr) {
        shell->setScheduler(scheduler);
        MainNavigation::PageFactories pages;
        pages.home = [&scheduler] { return makeHomePage(scheduler); };
        pages.brond = [&scheduler] { return makeBrondPage(scheduler); };
        pages.connect = [&scheduler] { return makeConnectPage(scheduler); };
        pages.zone = [&scheduler](const ZonePageEntry& entry) {
            return makeZoneScenesPage(entry, scheduler);
        };
        shell->setPageFactories(std::move(pages));
    }
}

std::unique_ptr<MainWindow> startApplicationWindow(AppServices& services, ShellBehaviour shell,
                                                   Scheduler& scheduler) {
    auto window = startMainWindow(services, shell);
    installScreens(*window, scheduler);
    return window;
}

}  // namespace qr
