#pragma once

#include <functional>
#include <memory>

#include "app/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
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

}  // namespace qr::test
