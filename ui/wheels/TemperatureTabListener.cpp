/*
 * Links the temperature tab's ring and palette to the scene. Ring drags send shades, scene reports
 * turn the ring back when they map onto a white line, and palette taps store or apply favourites.
 * Each method reads the tab through state() and skips the tab's part when it is gone.
 */
#include "ui/wheels/TemperatureTabListener.hpp"

#include <optional>

#include "core/SceneControl.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"
#include "ui/wheels/TemperatureRingMath.hpp"
#include "ui/wheels/TemperatureTab.hpp"
#include "ui/wheels/TemperatureWheel.hpp"

namespace qr {

void TemperatureTabListener::onScenesChanged() {
    TemperatureTab* tab = state();
    // following() is false during a drag, so a device report cannot pull the thumb from under the
    // finger. A scene with no colour leaves the ring alone.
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
    // A colour off both white lines gives no position, so the thumb stays put.
    if (!position || tab == nullptr) {
        return;
    }
    if (TemperatureWheel* wheel = tab->wheel()) {
        wheel->setAngleFromPosition(*position);
    }
}

void TemperatureTabListener::sendColour(Argb colour) {
    if (TemperatureTab* tab = state()) {
        sendSceneColour(tab->scene(), SceneControl::temperatureWheel, colour);
    }
}

void TemperatureTabListener::storeCurrentColour(int slot) {
    TemperatureTab* tab = state();
    // storeFavourite also needs the tab, so without one nothing is kept. The pending colour
    // reaches the palette before the store is written.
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
    // The wheel turns only when the scene took the colour, as with a locked scene it does not. The
    // palette is rebuilt either way.
    if (sendSceneColour(tab->scene(), SceneControl::favouriteColour, colour)) {
        moveWheelToColour(colour);
    }
    tab->requestRebuild();
}

}  // namespace qr
