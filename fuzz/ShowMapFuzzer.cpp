// Feeds arbitrary bytes to the show map importer as the file a controller
// sends. The importer promises none for a file it cannot use, never an
// exception, so nothing is caught here.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "device/showmap/ShowMapImporter.hpp"
#include "fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<qr::ShowMap> map =
        qr::ShowMapImporter::import(qr::Bytes(data, data + size));
    if (!map) {
        return 0;
    }
    // A scene names its zone by the zone's position in the list.
    for (std::size_t position = 0; position < map->zones.size(); ++position) {
        for (const qr::ZoneScene& scene : map->zones[position].scenes) {
            qr::fuzz::check(scene.zoneIndex == static_cast<int>(position));
        }
    }
    return 0;
}
