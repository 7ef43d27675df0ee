#pragma once

#include <memory>
#include <vector>

#include "device/showmap/Zone.hpp"
#include "ui/kit/ZoneScenesPageArgs.hpp"

namespace qr {

// One entry of the zone-page list, one per zone of the connected device: the
// shell's zone factory makes the page from it.
struct ZonePageEntry {
    Zone zone;
    ZoneScenesPageArgs scenesPage{};
};

// The list as the shell hands it to its frame at every build: shared, since
// a show may have a great many zones.
using ZonePages = std::shared_ptr<const std::vector<ZonePageEntry>>;

}  // namespace qr
