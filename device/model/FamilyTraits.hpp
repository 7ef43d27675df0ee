#pragma once

#include <optional>

#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {

// The zones the agent builds for a device that cannot tell its own: numbered
// scenes named "1".."n", either in five zones "A".."E" or in one zone "Global".
struct DefaultZoneLayout {
    bool letterZones = false;
    // Scenes per zone; when paged, per page of each zone.
    int sceneCount = 0;
    // Five pages that run across the zones, the way a Brond 1 panel steps
    // through its scenes eight at a time.
    bool paged = false;
    // The modified flag of the fresh scenes.
    bool modified = false;
    // From this firmware version on the device names its scenes itself: its
    // zone starts empty and is filled from the device's scene-name records.
    std::optional<int> sceneNamesFirmwareVersion = std::nullopt;

    bool readsSceneNames(int firmwareVersion) const {
        return sceneNamesFirmwareVersion && firmwareVersion >= *sceneNamesFirmwareVersion;
    }

    friend bool operator==(const DefaultZoneLayout&, const DefaultZoneLayout&) = default;
};

// What a report that names a zone but no scene does to that zone.
enum class ZoneReport {
    ignored,
    // The first running or paused scene of the zone stops.
    stopsPlayingScene,
    // The first running scene of the zone takes the reported colour.
    coloursRunningScene,
};

// How the scene reports of a family are merged into the published zones.
struct SceneMergeRules {
    // A report that names a scene but no zone applies in every zone. A Brond 1
    // names no zone while it does not know its page yet, so such a report
    // cannot be placed.
    bool sceneReportsReachEveryZone = true;
    ZoneReport zoneReports = ZoneReport::ignored;
    // The family plays scenes side by side: a report on one scene leaves the
    // zone's other scenes as they are; otherwise they stop.
    bool keepsOtherScenes = false;
    // Only the first scene with the reported index takes the report.
    bool firstMatchOnly = false;
    // The reports carry the scene's priority (its absence included) and no
    // modified flag of their own: the flag is judged from the merged values.
    bool reportsPriority = false;

    friend bool operator==(const SceneMergeRules&, const SceneMergeRules&) = default;
};

// The on-screen panel of a device that the Brond tab shows.
enum class BrondPanel { none, brond1, brond3, brond5 };

// What the program does differently per device family, part of the family's
// record (DeviceFamily). Callers ask here instead of comparing identifiers.
struct FamilyTraits {
    // None: the device gets no built-in zones.
    std::optional<DefaultZoneLayout> defaultZones = std::nullopt;
    BrondPanel brondPanel = BrondPanel::none;
    // The Brond tab shows an on-screen panel of the device. Follows from
    // brondPanel: the records leave it out.
    bool hasBrondPanel = brondPanel != BrondPanel::none;
    // A tap on a running or paused scene tile stops the scene.
    bool allowsSceneStopOnTap = true;
    // The initial status requests are preceded by a master version request.
    bool asksMasterVersionFirst = false;
    // The device drops status requests that follow each other too closely,
    // so they go out one at a time with a pause before each.
    bool spacesStatusRequests = false;
    SceneMergeRules sceneMerge = {};

    // The traits of the family of the types with this identifier; the common
    // case for an identifier that names no device.
    static const FamilyTraits& of(DeviceIdentifier identifier);
};

}  // namespace qr
