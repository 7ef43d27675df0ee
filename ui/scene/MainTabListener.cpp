/*
 * Turns Main tab slider moves into scene controls, and reported scene state into slider positions.
 * Hue and Sat both send one colour through the saturationSlider control: the current hue at full
 * value, whitened to the Sat position. onScenesChanged writes the reported colour only while
 * neither Hue nor Sat is being dragged, and the dimmer only while Dimmer is not. A locked result
 * from sendSceneControl leaves the icon and the current colour unchanged.
 */
#include "ui/scene/MainTabListener.hpp"

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/scene/VerticalSlider.hpp"

namespace qr {

namespace {

// The colour the Sat slider sends: `colour` at full value, whitened as far as
// the slider's position (white at the top).
Argb saturationColour(Argb colour, double position) {
    // Position 0.3 gives whiteness 30, so saturation 0.7 at value 1.
    const int whiteness = roundHalfUp(position * 100);
    HsvColour hsv = argbToHsv(colour);
    hsv.saturation = (100 - whiteness) / 100.0;
    hsv.value = 1.0;
    return hsvToArgb(hsv);
}

// Sends the whitened `colour` and shows it in the icon; false when the scene
// is locked.
bool sendSaturationColour(MainTab& tab, Argb colour, double position) {
    const Argb sent = saturationColour(colour, position);
    AppServices& services = appServices();
    if (sendSceneControl(services.agent(), services.notifiers(), tab.scene(),
                         SceneControl::saturationSlider, sent) == SceneSendResult::locked) {
        return false;
    }
    tab.setIconColour(sent);
    return true;
}

}  // namespace

double saturationSliderPosition(Argb colour) {
    const HsvColour hsv = argbToHsv(colour);
    // A colour with value 0.05 puts the slider at 0.5; a bright one with saturation 0.25 puts it
    // at 0.75.
    if (hsv.value < 0.1) {
        return 0.5;
    }
    return 1.0 - hsv.saturation;
}

void MainTabListener::start() {
    follow(appServices().notifiers().scenesChanged, &MainTabListener::onScenesChanged);
}

void MainTabListener::onScenesChanged() {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const std::optional<SceneRuntimeState>& scene = tab->scene().state;
    if (!scene) {
        return;
    }
    // Hue and Sat are written together, so dragging either one holds both still.
    if (followSaturation && followHue && scene->colour) {
        const Argb colour = *scene->colour;
        if (VerticalSlider* saturation = tab->saturationSlider()) {
            saturation->setValue(saturationSliderPosition(colour));
        }
        showColour(colour);
    }
    if (followDimmer && scene->dimmer) {
        tab->dimmerSlider().setValue(static_cast<double>(*scene->dimmer) / MainTab::dimmerRange());
    }
}

void MainTabListener::sendDimmer(double position) {
    if (MainTab* tab = state()) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), tab->scene(),
                         SceneControl::dimmerSlider, position);
    }
}

void MainTabListener::setHue(double hue) {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    // A locked scene keeps the hue the sliders work on.
    const Argb full = hsvToArgb(hue, 1.0, 1.0);
    const VerticalSlider* saturation = tab->saturationSlider();
    // Without a Sat slider the hue goes out at position 0, which is saturation 1: the pure hue.
    if (sendSaturationColour(*tab, full, saturation != nullptr ? saturation->value() : 0.0)) {
        tab->setCurrentColour(full);
    }
}

void MainTabListener::sendSaturation(double position) {
    if (MainTab* tab = state()) {
        // Whitens the current colour, whose hue came from the last setHue or reported colour.
        sendSaturationColour(*tab, tab->currentColour(), position);
    }
}

void MainTabListener::showColour(Argb colour) {
    MainTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const HsvColour hsv = argbToHsv(colour);
    double hue = hsv.hue;
    VerticalSlider* hueSlider = tab->hueSlider();
    // Hue 0 and hue 360 are both red; a Hue slider at 200 keeps red at 360, and one at 100 keeps
    // it at 0.
    if ((hue == 0 || hue == 360) && hueSlider != nullptr) {
        // Red stays at the end of the slider where it already is.
        hue = hueSlider->value() >= 180 ? 360 : 0;
    }
    // A grey (saturation 0) has no hue, so the Hue slider and the current colour keep their last
    // hue and only the icon shows the grey.
    if (hsv.saturation != 0) {
        if (hueSlider != nullptr) {
            hueSlider->setValue(hue);
        }
        tab->setCurrentColour(colour);
    }
    tab->setIconColour(colour);
}

}  // namespace qr
