#include "ui/scenekit/LiveScene.hpp"

#include "core/AppServices.hpp"

namespace qr {

ZoneScene* LiveScene::find() const {
    const SharedList<Zone>& zones = appServices().notifiers().zones.value();
    if (!zones) {
        return nullptr;
    }
    for (Zone& zone : *zones) {
        for (ZoneScene& scene : zone.scenes) {
            if (scene.zoneIndex == copy_.zoneIndex && scene.sceneIndex == copy_.sceneIndex) {
                return &scene;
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
