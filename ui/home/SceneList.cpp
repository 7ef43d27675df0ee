/*
 * Wraps each zone scene, in order, as a live scene in one new shared list.
 */
#include "ui/home/SceneList.hpp"

namespace qr {

SceneList liveScenes(const std::vector<ZoneScene>& scenes) {
    auto list = std::make_shared<std::vector<LiveScene>>();
    list->reserve(scenes.size());
    for (const ZoneScene& scene : scenes) {
        list->emplace_back(scene);
    }
    return list;
}

}  // namespace qr
