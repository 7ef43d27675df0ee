#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/DeviceStatus.hpp"
#include "device/showmap/Zone.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

// What a zone card shows for one scene. The page builds it from the scene's
// state; the card then changes it itself (at once on a tap, so that the tile
// answers before the controller does) and copies the reported state into it
// shortly after every scene-state update.
struct SceneInfo {
    std::optional<SceneState> state;
    std::optional<int> priority;
    std::optional<bool> modified;
    // Filled by the Home page only.
    std::optional<bool> isFavourite;

    // The play state, priority and modified flag of the scene's state (each
    // none without a state), and its favourite flag when asked for.
    static SceneInfo of(const ZoneScene& scene, bool withFavourite);

    bool isActive() const { return state == SceneState::running || state == SceneState::paused; }
};

// The records of one zone by scene number, kept in the zone's scene order:
// the card's run state is that of the first running or paused scene in that
// order, which is not the order of the numbers.
class SceneInfoMap {
public:
    using Entry = std::pair<int, SceneInfo>;

    // One record per scene, in order; a number met again replaces its record
    // in the place it first took.
    static SceneInfoMap ofScenes(const std::vector<ZoneScene>& scenes, bool withFavourite);

    SceneInfo* find(int sceneIndex);
    const SceneInfo* find(int sceneIndex) const;
    // A new number goes last, a known one keeps its place.
    void set(int sceneIndex, SceneInfo info);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.end(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// Shared by the page that builds the records and the card that changes them:
// a card may still run a timer after its page has replaced the map.
using SceneInfos = std::shared_ptr<SceneInfoMap>;

// The scenes of one zone as the zone screens hold them: each found again in
// the current zone list at every read, so that the merged states show, and
// kept as one list for the page and its card, so that an in-memory change
// made while the list lacks the scene (no device) is seen by both.
using SceneList = std::shared_ptr<std::vector<LiveScene>>;

SceneList liveScenes(const std::vector<ZoneScene>& scenes);

}  // namespace qr
