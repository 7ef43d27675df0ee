#pragma once

#include "device/showmap/Zone.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class ScenePanel;

// Follows the remote users count and the scene states for the panel.
class ScenePanelListener : public ScreenListener<ScenePanel> {
public:
    using ScreenListener::ScreenListener;

    void start() override;
    void onRemoteUsers();
    void onScenesChanged();

    // The three icons; the first two after the lock test.
    void togglePause(const ZoneScene& scene, bool paused);
    void resetScene(const ZoneScene& scene);
    void toggleFavourite();
    void onTabSelected(int index);
};

}  // namespace qr
