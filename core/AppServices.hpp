#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/AppSettings.hpp"
#include "core/AppStateNotifiers.hpp"
#include "core/AppVersionInfo.hpp"
#include "core/CloudAccount.hpp"
#include "core/ControllerAgent.hpp"
#include "core/LocalInterfaces.hpp"
#include "core/favourites/FavouritesWriter.hpp"

namespace qr {

// The program's long-lived services, as every screen reaches them (through
// `appServices()`; nothing is handed down the view tree). The composition
// root says how each is made: the real program with the engine, the cloud
// and the database, a screen test with fakes. One lives at a time, on the
// stack of `main` (or of a test) after the application object.
class AppServices {
public:
    struct Makers {
        std::function<std::unique_ptr<CloudAccount>()> makeCloudAgent;
        std::function<std::unique_ptr<FavouritesWriter>()> makeFavourites;
        // Made at the first read of `agent()`, over the notifiers.
        std::function<std::unique_ptr<ControllerAgent>(AppStateNotifiers& notifiers)> makeAgent;
        std::function<std::unique_ptr<AppSettings>()> loadSettings;
        AppVersionInfo::Reader readVersion = AppVersionInfo::embedded;
        // What the shell counts to tell whether any network is there.
        InterfaceLister listInterfaces = systemInterfaceLister();
    };

    // Makes the notifiers, the cloud account, the favourites and the version
    // info, in this order; the agent and the settings come later.
    explicit AppServices(Makers makers);
    // Ends the agent (and its worker), then the settings, the favourites,
    // the cloud account and the notifiers.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    AppStateNotifiers& notifiers() { return notifiers_; }
    // Made at the first call; the worker is spawned by its start, not here.
    ControllerAgent& agent();
    bool agentMade() const { return agent_ != nullptr; }
    // Null until `loadSettings`.
    AppSettings* settings() const { return settings_.get(); }
    void loadSettings();
    CloudAccount& cloudAgent() { return *cloudAgent_; }
    FavouritesWriter& favourites() { return *favourites_; }
    const AppVersionInfo& versionInfo() const { return *versionInfo_; }
    // The machine's local network interface addresses, listed now.
    std::vector<InterfaceAddress> listInterfaces() const { return makers_.listInterfaces(); }

private:
    Makers makers_;
    AppStateNotifiers notifiers_;
    std::unique_ptr<CloudAccount> cloudAgent_;
    std::unique_ptr<FavouritesWriter> favourites_;
    std::unique_ptr<AppVersionInfo> versionInfo_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ControllerAgent> agent_;
};

// The services of this run; only valid while an AppServices lives.
AppServices& appServices();
bool hasAppServices();

}  // namespace qr
