/*
 * Connects the scene panel to the app state and to the device controls. start follows the
 * remote-users and scenes-changed notifiers. The icon and tab callbacks land here, and each one
 * sends a scene control, flips the favourite or passes the tab on to the panel. Every handler
 * first checks state() and does nothing when it is null.
 */
#include "ui/scene/ScenePanelListener.hpp"

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/scene/ScenePanel.hpp"

namespace qr {

void ScenePanelListener::start() {
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.remoteUsers, &ScenePanelListener::onRemoteUsers);
    follow(notifiers.scenesChanged, &ScenePanelListener::onScenesChanged);
}

void ScenePanelListener::onRemoteUsers() {
    if (ScenePanel* panel = state()) {
        // The count is read from the notifier's current value and passed to the panel, which then
        // rebuilds.
        panel->setRemoteUsers(appServices().notifiers().remoteUsers.value());
    }
}

void ScenePanelListener::onScenesChanged() {
    if (ScenePanel* panel = state()) {
        // Any change to the scenes rebuilds the panel; build then decides whether the page must be
        // arranged again.
        panel->requestRebuild();
    }
}

void ScenePanelListener::togglePause(const ZoneScene& scene, bool paused) {
    if (state() != nullptr) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), scene,
                         paused ? SceneControl::resumeButton : SceneControl::pauseButton);
    }
}

void ScenePanelListener::resetScene(const ZoneScene& scene) {
    if (state() != nullptr) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), scene, SceneControl::resetButton);
    }
}

void ScenePanelListener::toggleFavourite() {
    ScenePanel* panel = state();
    if (panel == nullptr) {
        return;
    }
    ZoneScene& scene = panel->editScene();
    // A scene with no state or an unknown favourite flag is left alone, since there is no value to
    // flip.
    if (!scene.state || !scene.state->isFavourite) {
        return;
    }
    const bool favourite = !*scene.state->isFavourite;
    scene.state->isFavourite = favourite;
    AppServices& services = appServices();
    // The flag in the scene flips either way, but it is saved under the device's serial only when
    // a device is connected.
    if (const DevicePtr& device = services.agent().device()) {
        services.favourites().setFavourite(device->serial(), scene.sceneIndex, scene.zoneIndex,
                                           favourite);
    }
    panel->requestRebuild();
}

void ScenePanelListener::onTabSelected(int index) {
    if (ScenePanel* panel = state()) {
        panel->selectTab(index);
    }
}

}  // namespace qr
