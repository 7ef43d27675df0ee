#pragma once

#include "device/showmap/Zone.hpp"
#include "ui/kit/ZoneScenesPageArgs.hpp"

namespace qr {

// One entry of the zone-page list, one per zone of the connected device: the
// shell's zone factory makes the page from it.
struct ZonePageEntry {
    Zone zone;
    ZoneScenesPageArgs scenesPage{};
};

}  // namespace qr
