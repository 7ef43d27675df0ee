#include "ui/home/ZoneScenesPageListener.hpp"

#include <utility>

#include "core/AppServices.hpp"
#include "ui/home/SceneInfo.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/scene/OpenScenePanel.hpp"

namespace qr {

void ZoneScenesPageListener::start() {
    buildSceneInfos();
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.remoteUsers, &ZoneScenesPageListener::onRemoteUsers);
    follow(notifiers.scenesChanged, &ZoneScenesPageListener::onScenesChanged);
}

void ZoneScenesPageListener::buildSceneInfos() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    SceneInfoMap infos;
    for (const LiveScene& scene : *page->scenes()) {
        infos.set(scene.sceneIndex(), SceneInfo::of(scene.get(), false));
    }
    page->setSceneInfos(std::move(infos));
}

void ZoneScenesPageListener::onRemoteUsers() {
    if (ZoneScenesPage* page = state()) {
        page->setUsers(appServices().notifiers().remoteUsers.value());
    }
}

void ZoneScenesPageListener::onScenesChanged() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    // The card follows scene states through its copy; the page draws none.
    if (ZoneCard* card = page->card()) {
        card->markNeedsSync();
    }
}

void ZoneScenesPageListener::toggleFavourite(LiveScene* scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr || scene == nullptr) {
        return;
    }
    ZoneScene& live = scene->edit();
    if (!live.state || !live.state->isFavourite) {
        return;
    }
    const bool favourite = !*live.state->isFavourite;
    live.state->isFavourite = favourite;
    AppServices& services = appServices();
    // Without a device the mark stays in memory only.
    if (const DevicePtr& device = services.agent().device()) {
        services.favourites().setFavourite(device->serial(), live.sceneIndex, live.zoneIndex,
                                           favourite);
    }
    page->rebuild();
}

void ZoneScenesPageListener::setAllFavourite(bool favourite) {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    const DevicePtr device = services.agent().device();
    if (!device) {
        return;
    }
    for (LiveScene& scene : *page->scenes()) {
        ZoneScene& live = scene.edit();
        if (live.state) {
            live.state->isFavourite = favourite;
        }
        services.favourites().setFavourite(device->serial(), live.sceneIndex, live.zoneIndex,
                                           favourite);
        page->rebuild();
    }
}

void ZoneScenesPageListener::openSceneFromCard(const ZoneScene* scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr || scene == nullptr) {
        return;
    }
    const ZoneScene opened = *scene;
    if (page->args().onSceneOpened) {
        page->args().onSceneOpened(opened.sceneIndex);
    }
    openScene(opened);
}

void ZoneScenesPageListener::openScene(const ZoneScene& scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    openScenePanel(*page, scene, {}, page->guarded([this] { onScenePanelClosed(); }));
}

void ZoneScenesPageListener::onScenePanelClosed() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    page->rebuild();
    if (page->args().onSceneClosed) {
        page->args().onSceneClosed();
    }
}

}  // namespace qr
