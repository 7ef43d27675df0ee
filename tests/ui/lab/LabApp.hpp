#pragma once

#include <functional>
#include <memory>

#include "core/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/support/FakeServices.hpp"

namespace qr::test {

// The program's services as the lab tests run them: the real controller agent
// and engine, the interfaces as the program lists them (here, the lab's
// links), and the screen tests' fake cloud account and favourites recording
// into `calls`; the settings are what `loadSettings` gives.
inline AppServices::Makers labAppMakers(
    CallLog& calls, std::function<std::unique_ptr<AppSettings>()> loadSettings) {
    AppServices::Makers makers;
    makers.makeCloudAgent = [&calls]() -> std::unique_ptr<CloudAccount> {
        return std::make_unique<FakeCloudAccount>(calls);
    };
    makers.makeFavourites = [&calls]() -> std::unique_ptr<FavouritesWriter> {
        return std::make_unique<FakeFavourites>(calls);
    };
    makers.makeAgent = [](AppStateNotifiers& notifiers) -> std::unique_ptr<ControllerAgent> {
        return std::make_unique<ControllerRemoteAgent>(notifiers);
    };
    makers.loadSettings = std::move(loadSettings);
    makers.listInterfaces = systemInterfaceLister();
    return makers;
}

// The rail entry of the shell with that label; none when it shows no such entry.
inline NavigationEntry* railEntryNamed(const MainNavigation& shell, const QString& text) {
    for (int position = 0; position < 3; ++position) {
        NavigationEntry& entry = shell.frame().railEntry(position);
        if (entry.text() == text) {
            return &entry;
        }
    }
    return nullptr;
}

// The row of the discovered device of that name on the shown Connect page;
// none when the page is not shown or does not list it.
inline DeviceRow* localRowNamed(const MainNavigation& shell, const QString& name) {
    QWidget* shown = shell.shownPage();
    ConnectPage* page = shown != nullptr ? ConnectPage::in(*shown) : nullptr;
    if (page == nullptr) {
        return nullptr;
    }
    for (DeviceRow* row : page->rows(ConnectPage::Section::local)) {
        if (row->look().name == name) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace qr::test
