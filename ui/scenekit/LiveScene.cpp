#include "ui/scenekit/LiveScene.hpp"

#include "core/AppServices.hpp"

namespace qr {

ZoneScene* LiveScene::find() const {
    const SharedList<Zone>& zones = appServices().notifiers().zones.value();
    if (!zones) {
        return nullptr;
    }
    const auto matches = [this](const ZoneScene& scene) {
        return scene.zoneIndex == copy_.zoneIndex && scene.sceneIndex == copy_.sceneIndex;
    };
    if (foundIn_ == zones.get() && foundZone_ < zones->size()) {
        std::vector<ZoneScene>& scenes = (*zones)[foundZone_].scenes;
        if (foundScene_ < scenes.size() && matches(scenes[foundScene_])) {
            return &scenes[foundScene_];
        }
    }
    foundIn_ = nullptr;
    for (std::size_t z = 0; z < zones->size(); ++z) {
        std::vector<ZoneScene>& scenes = (*zones)[z].scenes;
        for (std::size_t s = 0; s < scenes.size(); ++s) {
            if (matches(scenes[s])) {
                foundIn_ = zones.get();
                foundZone_ = z;
                foundScene_ = s;
                return &scenes[s];
            }
        }
    }
    return nullptr;
}

const ZoneScene& LiveScene::get() const {
    const ZoneScene* live = find();
    return live != nullptr ? *live : copy_;
}

ZoneScene& LiveScene::edit() {
    ZoneScene* live = find();
    return live != nullptr ? *live : copy_;
}

}  // namespace qr
