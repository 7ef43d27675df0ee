#pragma once

#include <optional>

#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

// A change decoded from one received message. A zone or scene index of none
// widens the update to every zone or to the zone as a whole.
struct SceneStateUpdate {
    SceneRuntimeState state;
    std::optional<int> zoneIndex;
    std::optional<int> sceneIndex;

    friend bool operator==(const SceneStateUpdate&, const SceneStateUpdate&) = default;
};

}  // namespace qr
