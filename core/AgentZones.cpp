/*
 * Builds the built-in zones and scene lists for device families that carry a DefaultZoneLayout,
 * and turns the scene status values from the cloud link into scene state updates.
 * buildDefaultZones picks the zone names. It then either asks the device for its scene names
 * through the sender, or fills the zones from a shared template of defaultSceneList, flat or
 * paged. The scaling helpers map 16-bit and speed values onto percent or byte ranges with
 * rounding, and sceneStateUpdatesFromRemoteEvent applies them to each entry of a status event.
 */
#include "core/AgentZones.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "device/model/FamilyTraits.hpp"

namespace qr {
namespace {

// A name record whose scene number equals this names no scene and is dropped.
constexpr std::uint16_t noScene = 0xFFFF;
// A received priority equal to this leaves the state's priority unset.
constexpr int noPriority = 0xFFFF;

// Stopped, with no extra colours.
SceneRuntimeState freshState(bool modified) {
    SceneRuntimeState state;
    state.playState = SceneState::stopped;
    state.modified = modified;
    return state;
}

// Scene i is named by its decimal text, so numberedScenes(3) gives "1", "2" and "3" with scene
// indices 1 to 3.
std::vector<ZoneScene> numberedScenes(int count) {
    std::vector<ZoneScene> scenes;
    scenes.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        scenes.push_back(
            ZoneScene{.name = std::to_string(i), .sceneIndex = i, .zoneIndex = 0, .state = {}});
    }
    return scenes;
}

// Scales value from 0..range onto 0..top, and std::round sends halves away from zero; for example,
// 3000 over 6000 onto 100 gives exactly 50.
int roundedScale(int value, double top, double range) {
    return static_cast<int>(std::round(static_cast<double>(value) * top / range));
}

std::vector<Zone> namedZones(std::span<const std::string_view> names) {
    std::vector<Zone> zones;
    for (const std::string_view name : names) {
        zones.emplace_back(std::string(name));
    }
    return zones;
}

}  // namespace

const std::vector<ZoneScene>& defaultSceneList(int sceneCount) {
    // The function-local static is built on the first call and then shared by every caller; the
    // lookup compares sizes only.
    static const std::array<std::vector<ZoneScene>, 4> lists{numberedScenes(50), numberedScenes(36),
                                                             numberedScenes(99), numberedScenes(8)};
    for (const std::vector<ZoneScene>& list : lists) {
        if (static_cast<int>(list.size()) == sceneCount) {
            return list;
        }
    }
    throw std::out_of_range("No default scene list of " + std::to_string(sceneCount) + " scenes");
}

void addScenesToZones(std::vector<Zone>& zones, const std::vector<ZoneScene>& templateScenes,
                      bool modified) {
    // Each zone gets its own copy of every template scene, with the template's name and scene
    // index, zoneIndex set to the zone's position, and a stopped state.
    for (std::size_t z = 0; z < zones.size(); ++z) {
        for (const ZoneScene& scene : templateScenes) {
            zones[z].scenes.push_back(ZoneScene{.name = scene.name,
                                                .sceneIndex = scene.sceneIndex,
                                                .zoneIndex = static_cast<int>(z),
                                                .state = freshState(modified)});
        }
    }
}

void addPagedScenesToZones(std::vector<Zone>& zones, const std::vector<ZoneScene>& templateScenes,
                           bool modified) {
    constexpr int pageCount = 5;
    // Only the template's size is used here: its names and indices are replaced by page-local
    // names and a running scene number.
    const int perPage = static_cast<int>(templateScenes.size());
    int sceneNumber = 1;
    // With five zones and an 8-scene template, page 0 gives zone A names 1..8 as scenes 1..8 and
    // zone B names 1..8 as scenes 9..16. Page 1 restarts at zone A with names 9..16 as scenes
    // 41..48, so each zone ends with 40 scenes and the numbers reach 200.
    for (int page = 0; page < pageCount; ++page) {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            for (int k = 0; k < perPage; ++k) {
                zones[z].scenes.push_back(ZoneScene{.name = std::to_string(perPage * page + k + 1),
                                                    .sceneIndex = sceneNumber,
                                                    .zoneIndex = static_cast<int>(z),
                                                    .state = freshState(modified)});
                ++sceneNumber;
            }
        }
    }
}

std::optional<std::vector<Zone>> buildDefaultZones(DeviceIdentifier identifier, int firmwareVersion,
                                                   const LocalSender& send) {
    const std::optional<DefaultZoneLayout>& layout = FamilyTraits::of(identifier).defaultZones;
    if (!layout) {
        return std::nullopt;
    }
    std::vector<Zone> zones;
    if (layout->letterZones) {
        zones = namedZones(defaultZonePageNames);
    } else {
        zones.emplace_back("Global");
    }
    // These zones are returned with no scenes; the request carries the firmware version clamped
    // into 0..65535, and with an empty sender nothing is asked.
    if (layout->readsSceneNames(firmwareVersion)) {
        if (send) {
            send(std::make_shared<SceneNamesTXMessage>(
                static_cast<std::uint16_t>(std::clamp(firmwareVersion, 0, 0xFFFF))));
        }
        return zones;
    }
    // Throws std::out_of_range when the layout's count matches none of the built lists.
    const std::vector<ZoneScene>& scenes = defaultSceneList(layout->sceneCount);
    if (layout->paged) {
        addPagedScenesToZones(zones, scenes, layout->modified);
    } else {
        addScenesToZones(zones, scenes, layout->modified);
    }
    return zones;
}

std::optional<ZoneScene> sceneFromNameRecord(const SceneNameRXMessage& record) {
    // Missing scene, the no-scene number or a missing name all give none; a kept scene always goes
    // to zone index 0 with a stopped, unmodified state.
    if (!record.scene() || *record.scene() == noScene || !record.name()) {
        return std::nullopt;
    }
    return ZoneScene{.name = *record.name(),
                     .sceneIndex = *record.scene(),
                     .zoneIndex = 0,
                     .state = freshState(false)};
}

// For example, 32768 gives round(50.0008) = 50, and scale16BitTo8Bit(32768) gives round(127.502) =
// 128.
int scale16BitToPercent(int value) {
    return roundedScale(value, 100.0, 65535.0);
}

int speedToPercent(int value) {
    return roundedScale(value, 100.0, 6000.0);
}

int scale16BitTo8Bit(int value) {
    return roundedScale(value, 255.0, 65535.0);
}

std::vector<SceneStateUpdate> sceneStateUpdatesFromRemoteEvent(const Device& device,
                                                               const ScenesStatusEvent& event) {
    // The number of extra colours the device names sets how many extra colour slots each state
    // gets.
    const int n = static_cast<int>(device.extraColourNames().size());
    std::vector<SceneStateUpdate> updates;
    updates.reserve(event.scenes().size());
    for (const SceneStatusEntry& entry : event.scenes()) {
        const RemoteSceneValues& values = entry.values;
        SceneRuntimeState state;
        state.playState = values.sceneState;
        state.dimmer = scale16BitToPercent(values.dimmerValue);
        state.speed = speedToPercent(values.speedValue);
        if (values.priorityValue != noPriority) {
            state.priority = values.priorityValue;
        }
        // A colour is set only when exactly three channels arrive; for example, 65535, 0 and 32768
        // scale to 255, 0 and 128, giving 0xFFFF0080 at full alpha.
        if (values.colorValue.size() == 3) {
            // Out-of-range channels are clamped so that they cannot spill
            // into the neighbouring bytes of the colour.
            const auto channel = [&](std::size_t i) {
                return static_cast<Argb>(
                    std::clamp(scale16BitTo8Bit(values.colorValue[i]), 0, 255));
            };
            state.colour = 0xFF000000U | (channel(0) << 16U) | (channel(1) << 8U) | channel(2);
        }
        state.extraColours = emptyExtraColourValues(n);
        // A received extra colour fills the slot with the same index; one with no matching slot is
        // dropped, and one without a value counts as 0.
        for (const ExtraColourValue& received : values.extraColors) {
            for (ExtraColourValue& own : state.extraColours) {
                if (own.index == received.index) {
                    own.value = scale16BitToPercent(received.value.value_or(0));
                }
            }
        }
        state.modified = false;
        // No zone index is given, so the update is addressed by scene index alone.
        updates.push_back(SceneStateUpdate{
            .state = std::move(state), .zoneIndex = std::nullopt, .sceneIndex = entry.sceneIndex});
    }
    return updates;
}

}  // namespace qr
