#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

struct ZonePage {
    std::string name;

    friend bool operator==(const ZonePage&, const ZonePage&) = default;
};

struct ZoneScene {
    std::string name;
    // The scene's number as the device counts it.
    int sceneIndex = 0;
    // The index of its zone; for a Brond 1 the page of eight scenes.
    int zoneIndex = 0;
    // None until the first state of the scene is known.
    std::optional<SceneRuntimeState> state;

    friend bool operator==(const ZoneScene&, const ZoneScene&) = default;
};

struct Zone {
    explicit Zone(std::string zoneName) : name(std::move(zoneName)) {}

    std::string name;
    std::vector<ZoneScene> scenes;
    std::vector<ZonePage> pages;

    friend bool operator==(const Zone&, const Zone&) = default;
};

}  // namespace qr
