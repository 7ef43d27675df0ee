/*
 * Routes colours between the tab and the scene. A sent colour is shown only once sendSceneColour
 * accepts it, and a reported colour is applied only while following() holds.
 */
#include "ui/wheels/ColourTabListener.hpp"

#include "core/SceneControl.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"

namespace qr {

void ColourTabListener::onScenesChanged() {
    ColourTab* tab = state();
    if (!following() || tab == nullptr) {
        return;
    }
    const ZoneScene& scene = tab->scene();
    // A report without a colour leaves the current one.
    if (scene.state && scene.state->colour) {
        tab->setCurrentColour(*scene.state->colour);
    }
}

void ColourTabListener::sendColour(Argb colour) {
    ColourTab* tab = state();
    // A failed send leaves the tab's colour as it was.
    if (tab == nullptr || !sendSceneColour(tab->scene(), SceneControl::rgbWheel, colour)) {
        return;
    }
    tab->setCurrentColour(colour);
}

void ColourTabListener::storeCurrentColour(int slot) {
    ColourTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const Argb colour = tab->currentColour();
    // A value of 0.05 is under the 0.1 minimum, so it is not stored, just as the wheel shows it no
    // thumb.
    if (argbToHsv(colour).value < ColourWheel::thumbMinimumValue) {
        return;
    }
    tab->paletteModel().storePending(colour);
    storeFavourite(colour, slot);
}

void ColourTabListener::applyFavourite(Argb colour) {
    // A favourite takes the same path as a wheel pick, sent before it is shown.
    sendColour(colour);
}

}  // namespace qr
