#pragma once

#include "device/showmap/Zone.hpp"
#include "ui/kit/PageFactory.hpp"
#include "ui/kit/ZoneScenesPageArgs.hpp"

namespace qr {

// One entry of the zone-page list, one per zone of the connected device.
struct ZonePageEntry {
    Zone zone;
    // Empty: the shell's zone factory makes the page from this entry.
    PageFactory page{};
    ZoneScenesPageArgs scenesPage{};
};

}  // namespace qr
