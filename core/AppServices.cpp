/*
 * Keeps the one registered AppServices in a file-level pointer that the constructor sets and the
 * destructor clears. Services are made through the given makers: the cloud account, favourites and
 * version info at once, and the agent on its first request.
 */
#include "core/AppServices.hpp"

#include <cstdlib>

#include "device/log/Log.hpp"

namespace qr {

namespace {

AppServices* current = nullptr;

}  // namespace

AppServices::AppServices(Makers makers) : makers_(std::move(makers)) {
    // A second registry is still fully built but never registered, and its destructor leaves the
    // registered one in place.
    if (current != nullptr) {
        logError("AppServices", "A second services registry was made; the first stays in use");
    } else {
        current = this;
    }
    cloudAgent_ = makers_.makeCloudAgent();
    favourites_ = makers_.makeFavourites();
    versionInfo_ = std::make_unique<AppVersionInfo>(makers_.readVersion);
}

AppServices::~AppServices() {
    // The agent holds the favourites and the cloud account and joins the
    // engine's thread; the favourites join their database thread.
    agent_.reset();
    settings_.reset();
    favourites_.reset();
    cloudAgent_.reset();
    versionInfo_.reset();
    if (current == this) {
        current = nullptr;
    }
}

ControllerAgent& AppServices::agent() {
    if (!agent_) {
        agent_ = makers_.makeAgent(notifiers_);
    }
    return *agent_;
}

void AppServices::loadSettings() {
    settings_ = makers_.loadSettings();
}

AppServices& appServices() {
    if (current == nullptr) {
        logError("AppServices", "The services were used outside their lifetime");
        // Use with no registry ends the program rather than returning a reference to nothing.
        std::abort();
    }
    return *current;
}

bool hasAppServices() {
    return current != nullptr;
}

}  // namespace qr
