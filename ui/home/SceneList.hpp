#pragma once

#include <memory>
#include <vector>

#include "device/showmap/Zone.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

// The scenes of one zone as the zone screens hold them: each found again in
// the current zone list at every read, so that the merged states show, and
// kept as one list for the page and its card, so that an in-memory change
// made while the list lacks the scene (no device) is seen by both.
using SceneList = std::shared_ptr<std::vector<LiveScene>>;

SceneList liveScenes(const std::vector<ZoneScene>& scenes);

}  // namespace qr
