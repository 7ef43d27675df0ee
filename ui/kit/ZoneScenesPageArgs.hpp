#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/showmap/Zone.hpp"

namespace qr {

// What the scenes page of one zone is given when it is made.
struct ZoneScenesPageArgs {
    std::string zoneName{};
    std::vector<ZoneScene> scenes{};
    // False for the devices whose scenes a tap on their tile must not stop.
    bool stopOnTapAllowed = true;
    std::optional<int> selectedScene{};
    std::function<void()> onClose{};
    std::function<void()> onSceneClosed{};
    std::function<void(std::optional<int> scene)> onSceneOpened{};
};

}  // namespace qr
