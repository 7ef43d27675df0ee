#include "device/model/FamilyTraits.hpp"

#include <array>
#include <cstddef>

namespace qr {
namespace {

// Brond 5 and Talvo 10 firmware names its scenes from this version on.
constexpr int sceneNamesFrom = 100;

// The Talvo 11 group runs its scenes side by side and reports their priority.
constexpr SceneMergeRules talvo11Merge{
    .keepsOtherScenes = true,
    .firstMatchOnly = true,
    .reportsPriority = true,
};

// One row per identifier, in declaration order; a field left out is the
// common case. A new identifier stops the build here until its row is written
// (rows left out would silently take the common case).
static_assert(DeviceIdentifier::count() == 13, "every identifier needs its row below");
constexpr std::array<FamilyTraits, DeviceIdentifier::count()> rows{{
    // korvAll names no device.
    {},
    // brondU1
    {
        .defaultZones =
            DefaultZoneLayout{
                .letterZones = true, .sceneCount = 8, .paged = true, .modified = true},
        .hasBrondPanel = true,
        .allowsSceneStopOnTap = false,
        .sceneMerge = {.sceneReportsReachEveryZone = false},
    },
    // brond3A
    {
        .hasBrondPanel = true,
        .asksMasterVersionFirst = true,
        .spacesStatusRequests = true,
        .sceneMerge = {.zoneReports = ZoneReport::stopsPlayingScene},
    },
    // brond5A
    {
        .defaultZones =
            DefaultZoneLayout{.sceneCount = 36, .sceneNamesFirmwareVersion = sceneNamesFrom},
        .hasBrondPanel = true,
        .sceneMerge = {.zoneReports = ZoneReport::coloursRunningScene},
    },
    // talvo10A
    {
        .defaultZones =
            DefaultZoneLayout{.sceneCount = 99, .sceneNamesFirmwareVersion = sceneNamesFrom},
        .allowsSceneStopOnTap = false,
    },
    // talvo7B
    {
        .defaultZones = DefaultZoneLayout{.letterZones = true, .sceneCount = 50, .modified = true},
    },
    // mero1A, talvo11A, talvo11B, talvo11D, mero2A
    {.sceneMerge = talvo11Merge},
    {.sceneMerge = talvo11Merge},
    {.sceneMerge = talvo11Merge},
    {.sceneMerge = talvo11Merge},
    {.sceneMerge = talvo11Merge},
    // pommerix, zelvane
    {},
    {},
}};

}  // namespace

const FamilyTraits& FamilyTraits::of(DeviceIdentifier identifier) {
    return rows[static_cast<std::size_t>(identifier.ordinal())];
}

}  // namespace qr
