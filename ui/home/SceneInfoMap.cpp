/*
 * Builds an index-ordered map of scene records: entries_ keeps pairs in insertion order, and
 * positions_ maps a scene index to its entry's position.
 */
#include "ui/home/SceneInfoMap.hpp"

namespace qr {

SceneInfoMap SceneInfoMap::ofScenes(const std::vector<ZoneScene>& scenes, bool withFavourite) {
    SceneInfoMap map;
    for (const ZoneScene& scene : scenes) {
        // Only the first scene with a given index gives its record, and later duplicates are
        // ignored.
        if (map.find(scene.sceneIndex) == nullptr) {
            map.set(scene.sceneIndex, SceneInfo::of(scene, withFavourite));
        }
    }
    return map;
}

SceneInfo* SceneInfoMap::find(int sceneIndex) {
    const auto found = positions_.find(sceneIndex);
    // The returned pointer points into entries_, so a later set that adds an entry may move it.
    return found != positions_.end() ? &entries_[found->second].second : nullptr;
}

const SceneInfo* SceneInfoMap::find(int sceneIndex) const {
    const auto found = positions_.find(sceneIndex);
    return found != positions_.end() ? &entries_[found->second].second : nullptr;
}

void SceneInfoMap::set(int sceneIndex, SceneInfo info) {
    if (SceneInfo* known = find(sceneIndex)) {
        *known = info;
        return;
    }
    positions_.emplace(sceneIndex, entries_.size());
    // The position is recorded before the append, so it equals the new entry's index.
    entries_.emplace_back(sceneIndex, info);
}

}  // namespace qr
