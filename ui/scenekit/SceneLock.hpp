#pragma once

#include <optional>

#include "device/showmap/Zone.hpp"

namespace qr {

// Scenes triggered above this priority are the controller's, not the user's.
inline constexpr int highestUnlockedPriority = 100;

// The test every scene control runs before it sends: true when the scene is
// locked, after telling the user so through the shell's message dialog; the
// caller then sends nothing. No priority (or no state) is unlocked.
bool checkSceneLocked(std::optional<int> priority);
// The same for a scene's own state.
bool checkSceneLocked(const ZoneScene& scene);

}  // namespace qr
