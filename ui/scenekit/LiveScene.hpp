#pragma once

#include <cstddef>

#include "device/showmap/Zone.hpp"

namespace qr {

// A scene as the scene screens hold it: found again, at every read, in the
// zone list the app state holds now, so that the merges of received scene
// states (made in place in that list) show at the next rebuild. When the list
// no longer has the scene (a new zone list without it), the copy taken when
// the screen opened stands in, so a closing screen never reads a gone object.
class LiveScene {
public:
    explicit LiveScene(ZoneScene scene) : copy_(std::move(scene)) {}

    // The scene in the current zone list (matched by zone and scene number),
    // else the copy.
    const ZoneScene& get() const;
    // The scene in the current zone list, for the few in-place changes the
    // screens make (the favourite flag); the copy when the list lacks it.
    ZoneScene& edit();

    // The scene's own name: a show map may give two scenes one number, and the
    // look-up by number finds the first of them for both.
    const std::string& name() const { return copy_.name; }
    int sceneIndex() const { return copy_.sceneIndex; }
    int zoneIndex() const { return copy_.zoneIndex; }

private:
    ZoneScene* find() const;

    mutable ZoneScene copy_;
    // Where the last look-up found the scene: a large show is read tile by
    // tile at every copy of the reported states, and a walk through every
    // zone for each of them would cost the square of the show. Trusted only
    // while the list is the same one and the place still holds the scene.
    mutable const void* foundIn_ = nullptr;
    mutable std::size_t foundZone_ = 0;
    mutable std::size_t foundScene_ = 0;
};

}  // namespace qr
