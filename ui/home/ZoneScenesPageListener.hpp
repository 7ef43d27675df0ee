#pragma once

#include "device/showmap/Zone.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

// The zone page's hold on the app state: it builds the records, passes
// scene-state updates on to the card, keeps the favourite marks in memory and
// in the favourites store, and opens the scene panel.
class ZoneScenesPageListener : public ScreenListener<ZoneScenesPage> {
public:
    using ScreenListener::ScreenListener;

    // Builds the records, then subscribes.
    void start() override;

    void buildSceneInfos();
    // The favourite icon, with the card's active scene (none: nothing).
    void toggleFavourite(LiveScene* scene);
    // The menu's choice: every scene of the zone, when a device is connected.
    void setAllFavourite(bool favourite);
    // The edit icon, with the card's active scene (none: nothing).
    void openSceneFromCard(const ZoneScene* scene);
    void openScene(const ZoneScene& scene);
    // The panel left by its back control.
    void onScenePanelClosed();

private:
    void onRemoteUsers();
    void onScenesChanged();
};

}  // namespace qr
