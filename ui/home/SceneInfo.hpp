#pragma once

#include <optional>

#include "core/DeviceStatus.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// What a zone card shows for one scene. The page builds it from the scene's
// state; the card then changes it itself (at once on a tap, so that the tile
// answers before the controller does) and copies the reported state into it
// shortly after every scene-state update.
struct SceneInfo {
    std::optional<SceneState> state;
    std::optional<int> priority;
    std::optional<bool> modified;
    // Filled by the Home page only.
    std::optional<bool> isFavourite;

    // The play state, priority and modified flag of the scene's state (each
    // none without a state), and its favourite flag when asked for.
    static SceneInfo of(const ZoneScene& scene, bool withFavourite);

    bool isActive() const { return state == SceneState::running || state == SceneState::paused; }
};

}  // namespace qr
