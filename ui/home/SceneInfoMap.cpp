#include "ui/home/SceneInfoMap.hpp"

#include <algorithm>

namespace qr {

SceneInfoMap SceneInfoMap::ofScenes(const std::vector<ZoneScene>& scenes, bool withFavourite) {
    SceneInfoMap map;
    for (const ZoneScene& scene : scenes) {
        if (map.find(scene.sceneIndex) == nullptr) {
            map.set(scene.sceneIndex, SceneInfo::of(scene, withFavourite));
        }
    }
    return map;
}

namespace {

template <typename Entries>
auto* findIn(Entries& entries, int sceneIndex) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [sceneIndex](const auto& e) { return e.first == sceneIndex; });
    return found != entries.end() ? &found->second : nullptr;
}

}  // namespace

SceneInfo* SceneInfoMap::find(int sceneIndex) {
    return findIn(entries_, sceneIndex);
}

const SceneInfo* SceneInfoMap::find(int sceneIndex) const {
    return findIn(entries_, sceneIndex);
}

void SceneInfoMap::set(int sceneIndex, SceneInfo info) {
    if (SceneInfo* known = find(sceneIndex)) {
        *known = info;
        return;
    }
    entries_.emplace_back(sceneIndex, info);
}

}  // namespace qr
