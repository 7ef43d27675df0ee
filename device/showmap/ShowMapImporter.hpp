#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/Bytes.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// Records as the show map file states them, before they become zones.
struct ShowMapZone {
    int index = 0;
    std::string name;

    friend bool operator==(const ShowMapZone&, const ShowMapZone&) = default;
};

struct ShowMapPage {
    std::string name;
    bool synchronisationEnabled = false;
    bool userActionAllowed = false;
    // A zone position (place in the sorted zone list), not a zone's "index".
    int affectedZone = 0;

    friend bool operator==(const ShowMapPage&, const ShowMapPage&) = default;
};

struct ShowMapScene {
    int index = 0;
    std::string name;
    bool hasPicture = false;
    // Positions: of pages in document order, and of zones in sorted order.
    std::optional<int> affectedPage;
    std::optional<int> affectedZone;

    friend bool operator==(const ShowMapScene&, const ShowMapScene&) = default;
};

struct ShowMap {
    std::vector<Zone> zones;

    friend bool operator==(const ShowMap&, const ShowMap&) = default;
};

// Reads a controller's "Show1/show_map.xml" into zones with their pages and
// scenes. A file that cannot be used gives none; every such failure except a
// missing "root" is logged under "ShowMapImporter".
class ShowMapImporter {
public:
    // Far beyond any real show, and refused beyond: a zone's scenes are all
    // built as tiles on its page, and a name is laid out wherever it shows.
    static constexpr std::size_t maxScenesPerZone = 2000;
    static constexpr std::size_t maxNameLength = 256;  // characters

    ShowMapImporter() = delete;

    static std::optional<ShowMap> import(const Bytes& bytes);

    // The parsed file; only the importer sees inside it.
    struct Document;

private:
    // Index of the "root" element among the document's children, or none.
    static std::optional<std::size_t> findRoot(const Document& doc);
    // Each reads the child nodes of a list element; none when an entry is invalid.
    static std::optional<std::vector<ShowMapZone>> readZones(const Document& doc,
                                                             std::optional<std::size_t> list);
    static std::optional<std::vector<ShowMapPage>> readPages(const Document& doc,
                                                             std::optional<std::size_t> list);
    static std::optional<std::vector<ShowMapScene>> readScenes(const Document& doc,
                                                               std::optional<std::size_t> list);
    static std::vector<Zone> buildZones(const std::vector<ShowMapZone>& zones);
    static void attachPages(std::vector<Zone>& zones, const std::vector<ShowMapPage>& pages);
    static void attachScenes(std::vector<Zone>& zones, const std::vector<ShowMapPage>& pages,
                             const std::vector<ShowMapScene>& scenes);
};

}  // namespace qr
