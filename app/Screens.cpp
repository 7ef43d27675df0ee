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

void installScreens(MainWindow& window) {
    installSettingsPage();
    auto* shell = qobject_cast<MainNavigation*>(window.remoteApp().navigator().routeContent(0));
    if (shell != nullptr) {
        MainNavigation::PageFactories pages;
        pages.home = makeHomePage;
        pages.brond = makeBrondPage;
        pages.connect = makeConnectPage;
        pages.zone = makeZoneScenesPage;
        shell->setPageFactories(std::move(pages));
    }
}

std::unique_ptr<MainWindow> startApplicationWindow(AppServices& services, ShellBehaviour shell) {
    auto window = startMainWindow(services, shell);
    installScreens(*window);
    return window;
}

}  // namespace qr
