/*
 * Assembles the shell's page table and starts the main window with it. Every page factory captures
 * `scheduler` by reference, so the scheduler must outlive the returned ShellPages and any page
 * made from it. The settings page is installed before the window is started.
 */
#include "app/Screens.hpp"

#include "ui/brond/BrondPage.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/Startup.hpp"

namespace qr {

ShellPages appShellPages(Scheduler& scheduler) {
    using Rail = TabEntry::Rail;
    using Role = TabEntry::Role;
    ShellPages pages;
    // The order of this list is the appTab index (Home 0, Zones 1, Brond 2, Connect 3). Reordering
    // it means changing those constants too. Zones has neither an icon nor a page.
    pages.tabs = {
        TabEntry{.label = QStringLiteral("Home"),
                 .icon = QStringLiteral(":/assets/images/ic_home.png"),
                 .rail = Rail::always,
                 .role = Role::shownOnConnect,
                 .page = [&scheduler] { return makeHomePage(scheduler); }},
        TabEntry{.label = QStringLiteral("Zones"), .rail = Rail::never},
        TabEntry{.label = QStringLiteral("Brond"),
                 .icon = QStringLiteral(":/assets/images/ic_remote.png"),
                 .rail = Rail::withBrondPanel,
                 .page = [&scheduler] { return makeBrondPage(scheduler); }},
        TabEntry{.label = QStringLiteral("Connect"),
                 .icon = QStringLiteral(":/assets/images/ic_connect.png"),
                 .rail = Rail::always,
                 .role = Role::shownWithoutDevice,
                 .page = [&scheduler] { return makeConnectPage(scheduler); }},
    };
    // Each zone page is built from its entry's scenesPage and runs on the same scheduler as the
    // tabs.
    pages.zone = [&scheduler](const ZonePageEntry& entry) {
        return makeZoneScenesPage(entry.scenesPage, scheduler);
    };
    pages.scheduler = &scheduler;
    return pages;
}

std::unique_ptr<MainWindow> startApplicationWindow(AppServices& services, ShellBehaviour shell,
                                                   Scheduler& scheduler) {
    // Runs before startMainWindow, so the settings page is installed before the window and its
    // pages exist.
    installSettingsPage();
    return startMainWindow(services, appShellPages(scheduler), shell);
}

}  // namespace qr
