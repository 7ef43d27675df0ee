#include "ui/wheels/TemperatureTab.hpp"

#include <memory>

#include "core/AppServices.hpp"
#include "ui/scenekit/SceneLock.hpp"

namespace qr {

void TemperatureTabListener::onScenesChanged() {
    TemperatureTab* tab = state();
    if (!following() || tab == nullptr) {
        return;
    }
    const ZoneScene& scene = tab->scene();
    if (scene.state && scene.state->colour) {
        moveWheelToColour(*scene.state->colour);
    }
}

void TemperatureTabListener::moveWheelToColour(Argb colour) {
    const std::optional<double> position = temperaturePositionOf(colour);
    TemperatureTab* tab = state();
    if (!position || tab == nullptr) {
        return;
    }
    if (TemperatureWheel* wheel = tab->wheel()) {
        wheel->setAngleFromPosition(*position);
    }
}

void TemperatureTabListener::sendColour(Argb colour) {
    if (TemperatureTab* tab = state()) {
        sendSceneColour(tab->scene(), ControlIdentifier::temperatureWheel, colour);
    }
}

void TemperatureTabListener::storeCurrentColour(int slot) {
    TemperatureTab* tab = state();
    const TemperatureWheel* wheel = tab != nullptr ? tab->wheel() : nullptr;
    // Any shade is kept, white too.
    const Argb colour = wheel != nullptr ? wheel->colour() : theme::white;
    if (tab != nullptr) {
        tab->paletteModel().storePending(colour);
        tab->requestRebuild();
    }
    storeFavourite(colour, slot);
}

void TemperatureTabListener::applyFavourite(Argb colour) {
    TemperatureTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    if (!checkSceneLocked(tab->scene())) {
        appServices().agent().sendAction(
            tab->scene(), TriggerCommand::sceneColorSet, ControlIdentifier::favouriteColour,
            SceneActionOptions{.startIfStopped = true, .colour = colour});
        moveWheelToColour(colour);
    }
    tab->requestRebuild();
}

TemperatureTab::TemperatureTab(ZoneScene scene, QWidget* parent)
    : TemperatureTab(std::move(scene), Scheduler::system(), parent) {}

TemperatureTab::TemperatureTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : WheelTab(std::move(scene), scheduler, parent), wheelKey_(new TemperatureWheel(this)) {
    setListener(std::make_unique<TemperatureTabListener>(*this));
    setWheel<TemperatureTabListener>(wheelKey_.data());
}

TemperatureTab::~TemperatureTab() = default;

void TemperatureTab::build() {
    palette().rebuild();
}

}  // namespace qr
