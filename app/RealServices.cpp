/*
 * Builds the makers the service registry calls to create the program's real services. Each maker
 * creates one concrete object and hands its ownership back. The cloud and favourites makers also
 * record a raw pointer to what they made in a shared wiring record, and the agent maker reads both
 * from it. makeCloudAgent and makeFavourites must therefore run before makeAgent; otherwise the
 * agent is given null pointers.
 */
#include "app/RealServices.hpp"

#include <memory>

#include "cloud/CloudAgent.hpp"
#include "cloud/CloudSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/UserFolders.hpp"
#include "core/favourites/FavouritesRepository.hpp"
#include "ui/webview/WebViewHelper.hpp"

namespace qr {

AppServices::Makers realServiceMakers(QString webViewHelper) {
    // The agent reaches the concrete account (its remote access) and
    // repository (the zones' favourites); both outlive it in the registry.
    struct Wiring {
        CloudAgent* cloud = nullptr;
        FavouritesRepository* favourites = nullptr;
    };
    // Shared so that all three lambdas, copied into Makers, see one record that outlives this
    // function.
    auto wiring = std::make_shared<Wiring>();

    AppServices::Makers makers;
    makers.makeCloudAgent = [wiring, webViewHelper]() -> std::unique_ptr<CloudAccount> {
        auto cloud =
            std::make_unique<CloudAgent>(CloudSettings::fromBuildSettings(), nullptr,
                                         std::make_shared<WebViewHelperFacility>(webViewHelper));
        // A non-owning view only: ownership leaves with the returned unique_ptr.
        wiring->cloud = cloud.get();
        return cloud;
    };
    makers.makeFavourites = [wiring]() -> std::unique_ptr<FavouritesWriter> {
        auto favourites =
            std::make_unique<FavouritesRepository>([] { return applicationDataFolder(); });
        wiring->favourites = favourites.get();
        return favourites;
    };
    makers.makeAgent = [wiring](AppStateNotifiers& notifiers) -> std::unique_ptr<ControllerAgent> {
        auto agent =
            std::make_unique<ControllerRemoteAgent>(notifiers, WorkerSpawner{}, wiring->favourites);
        // Reads what makeCloudAgent stored; it is still null if that maker has not run yet.
        agent->setRemoteAccessProvider(wiring->cloud);
        return agent;
    };
    makers.loadSettings = [] { return AppSettings::load(); };
    return makers;
}

}  // namespace qr
