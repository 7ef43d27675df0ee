#include "ui/home/HomePageListener.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/AppServices.hpp"
#include "ui/home/SceneInfoMap.hpp"
#include "ui/home/SceneList.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/home/ZoneCardSlots.hpp"
#include "ui/kit/DeviceTitle.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/scene/OpenScenePanel.hpp"

namespace qr {

namespace {

// Shown: on screen, with no page or dialog pushed over it.
bool isShown(const QWidget& page) {
    if (!page.isVisible()) {
        return false;
    }
    const Navigator* navigator = Navigator::of(&page);
    if (navigator == nullptr) {
        return true;
    }
    const QWidget* top = navigator->topContent();
    return top == &page || (top != nullptr && top->isAncestorOf(&page));
}

}  // namespace

void HomePageListener::start() {
    rebuildFavouriteZones();
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.scenesChanged, &HomePageListener::onScenesChanged);
    follow(notifiers.currentDevice, &HomePageListener::onCurrentDevice);
    follow(notifiers.remoteUsers, &HomePageListener::onRemoteUsers);
    follow(notifiers.zones, &HomePageListener::onZones);
}

void HomePageListener::rebuildFavouriteZones() {
    HomePage* page = state();
    if (page == nullptr) {
        return;
    }
    const SharedList<Zone>& zones = appServices().notifiers().zones.value();
    if (!zones || zones->empty()) {
        page->setWaitingForZones(true);
        return;
    }
    std::vector<FavouriteZone> favourite;
    std::vector<ZoneCardKey> keys;
    for (const Zone& zone : *zones) {
        // Every run gives every card a new key, so the cards start afresh
        // with the favourite scenes of now as their tiles.
        keys.push_back(newZoneCardKey());
        auto infos = std::make_shared<SceneInfoMap>(SceneInfoMap::ofScenes(zone.scenes, true));
        // Read from the records, as the card picks its tiles: a number's
        // favourite flag is that of its first scene.
        const bool anyFavourite =
            std::any_of(infos->begin(), infos->end(),
                        [](const SceneInfoMap::Entry& e) { return e.second.isFavourite == true; });
        if (anyFavourite) {
            favourite.push_back(FavouriteZone{
                .name = zone.name,
                .scenes = liveScenes(zone.scenes),
                .sceneInfos = std::move(infos),
                .tileCount = static_cast<std::size_t>(
                    std::count_if(zone.scenes.begin(), zone.scenes.end(),
                                  [](const ZoneScene& s) { return isCardTile(s, false); })),
            });
        }
    }
    page->setFavouriteZones(std::move(favourite), std::move(keys));
    page->setWaitingForZones(false);
}

void HomePageListener::onScenesChanged() {
    HomePage* page = state();
    if (page == nullptr) {
        return;
    }
    // Only the cards follow scene states (through their copy): the page
    // itself draws nothing of them, and a rebuild of it would rebuild every
    // card for each update.
    page->markCardsNeedSync();
}

void HomePageListener::onCurrentDevice() {
    HomePage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    page->setTitle(currentDeviceTitle(appServices().notifiers()));
    page->setRemoteDevice(services.agent().isRemoteDevice());
    page->setUsers(services.notifiers().remoteUsers.value());
}

void HomePageListener::onRemoteUsers() {
    if (HomePage* page = state()) {
        page->setUsers(appServices().notifiers().remoteUsers.value());
    }
}

void HomePageListener::onZones() {
    if (state() == nullptr) {
        return;
    }
    rebuildFavouriteZones();
    const SharedList<Zone>& zones = appServices().notifiers().zones.value();
    if (zones && !zones->empty()) {
        reopenRestoredScene();
    }
}

void HomePageListener::openSceneFromCard(const ZoneScene* scene) {
    HomePage* page = state();
    if (page == nullptr || scene == nullptr) {
        return;
    }
    page->setRestoredScene(scene->sceneIndex, scene->zoneIndex);
    openScene(*scene);
}

void HomePageListener::openScene(const ZoneScene& scene) {
    HomePage* page = state();
    if (page == nullptr) {
        return;
    }
    openScenePanel(*page, scene, page->guarded([this](int tab) { onPanelTabChanged(tab); }),
                   page->guarded([this] { onScenePanelClosed(); }));
}

void HomePageListener::onPanelTabChanged(int tab) {
    if (HomePage* page = state()) {
        page->setRestoredTab(tab);
    }
}

void HomePageListener::onScenePanelClosed() {
    HomePage* page = state();
    if (page == nullptr) {
        return;
    }
    page->setRestoredScene(std::nullopt, std::nullopt);
    page->setRestoredTab(std::nullopt);
    // Favourites changed in the panel show now.
    rebuildFavouriteZones();
}

void HomePageListener::reopenRestoredScene() {
    HomePage* page = state();
    if (page == nullptr || !isShown(*page)) {
        return;
    }
    const std::optional<int> zoneIndex = page->restoredZoneIndex();
    const std::optional<int> sceneIndex = page->restoredSceneIndex();
    if (!zoneIndex || !sceneIndex) {
        return;
    }
    const SharedList<Zone>& zones = appServices().notifiers().zones.value();
    // A stored position is not trusted to lie inside the list of now.
    if (!zones || *zoneIndex < 0 || *zoneIndex >= static_cast<int>(zones->size())) {
        return;
    }
    const Zone& zone = (*zones)[static_cast<std::size_t>(*zoneIndex)];
    const auto found =
        std::find_if(zone.scenes.begin(), zone.scenes.end(),
                     [&](const ZoneScene& scene) { return scene.sceneIndex == *sceneIndex; });
    if (found != zone.scenes.end()) {
        openScene(*found);
    }
}

}  // namespace qr
