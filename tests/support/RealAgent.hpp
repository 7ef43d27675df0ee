#pragma once

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/AppStateNotifiers.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/favourites/FavouritesRepository.hpp"
#include "device/protocol/LoginKey.hpp"

namespace qr::test {

// The program's controller agent on the real engine worker, as the lab tests
// drive it: the favourites in a folder of its own, and the login key set for
// as long as it lives. The agent is made but not started; an empty spawner
// spawns the engine on the system clock.
struct RealAgent {
    explicit RealAgent(const std::string& loginKey, WorkerSpawner spawner = {}) {
        if (!folder.isValid() || !LoginKey::set(loginKey)) {
            throw std::runtime_error("the agent's folder or login key cannot be set up");
        }
        const QString path = folder.path();
        favourites = std::make_unique<FavouritesRepository>([path] { return path; });
        agent = std::make_unique<ControllerRemoteAgent>(notifiers, std::move(spawner),
                                                        favourites.get());
    }
    ~RealAgent() {
        agent.reset();
        favourites.reset();
        LoginKey::set(std::nullopt);
    }
    RealAgent(const RealAgent&) = delete;
    RealAgent& operator=(const RealAgent&) = delete;

    QTemporaryDir folder;
    AppStateNotifiers notifiers;
    std::unique_ptr<FavouritesRepository> favourites;
    std::unique_ptr<ControllerRemoteAgent> agent;
};

}  // namespace qr::test
