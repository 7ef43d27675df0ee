/*
 * Copies a scene's reported state into a SceneInfo and leaves every field empty when the scene has
 * no state.
 */
#include "ui/home/SceneInfo.hpp"

namespace qr {

SceneInfo SceneInfo::of(const ZoneScene& scene, bool withFavourite) {
    SceneInfo info;
    if (scene.state) {
        info.state = scene.state->playState;
        info.priority = scene.state->priority;
        info.modified = scene.state->modified;
        // Without the request, isFavourite stays empty even when the state carries a flag.
        if (withFavourite) {
            info.isFavourite = scene.state->isFavourite;
        }
    }
    return info;
}

}  // namespace qr
