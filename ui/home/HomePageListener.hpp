#pragma once

#include "device/showmap/Zone.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

// The Home page's hold on the app state: it builds the favourite zones from
// the zone list, passes scene-state updates on to the cards, and opens the
// scene panel (from a card, or again for the remembered scene).
class HomePageListener : public ScreenListener<HomePage> {
public:
    using ScreenListener::ScreenListener;

    // Builds the favourite zones once, then subscribes.
    void start() override;

    void rebuildFavouriteZones();
    // A card's edit icon, with the card's active scene (none: nothing).
    void openSceneFromCard(const ZoneScene* scene);
    void openScene(const ZoneScene& scene);
    void onPanelTabChanged(int tab);
    // The panel left by its back control.
    void onScenePanelClosed();
    // Opens the remembered scene, when both of its indices are set and the
    // zone list holds it, while nothing is pushed over the page.
    void reopenRestoredScene();

private:
    void onScenesChanged();
    void onCurrentDevice();
    void onRemoteUsers();
    void onZones();
};

}  // namespace qr
