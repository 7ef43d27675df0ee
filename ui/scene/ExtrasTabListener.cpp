/*
 * Keeps the Extras tab's sliders in step with the scene the tab watches, and sends the user's
 * slider moves out as scene controls. start subscribes onScenesChanged to the app's scenesChanged
 * notifier. Each report copies the speed and extra-colour values into the sliders whose follow
 * flag is set; a cleared flag leaves its slider alone.
 */
#include "ui/scene/ExtrasTabListener.hpp"

#include <optional>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/scene/ExtrasTab.hpp"
#include "ui/scene/VerticalSlider.hpp"

namespace qr {

ExtrasTabListener::ExtrasTabListener(ExtrasTab& tab, std::size_t extraColourCount)
    : ScreenListener(tab), followExtraColours(extraColourCount, true) {}

void ExtrasTabListener::start() {
    follow(appServices().notifiers().scenesChanged, &ExtrasTabListener::onScenesChanged);
}

void ExtrasTabListener::onScenesChanged() {
    ExtrasTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const std::optional<SceneRuntimeState>& scene = tab->scene().state;
    if (!scene) {
        return;
    }
    if (followSpeed && scene->speed && tab->speedSlider() != nullptr) {
        // Speed comes in range() units and becomes a 0 to 1 position; with a range of 100, a speed
        // of 50 gives 0.5.
        tab->speedSlider()->setValue(static_cast<double>(*scene->speed) / ExtrasTab::range());
    }
    // By list position: a position without a follow flag or a slider is
    // passed over.
    for (std::size_t i = 0; i < scene->extraColours.size(); ++i) {
        const ExtraColourValue& extra = scene->extraColours[i];
        if (i < followExtraColours.size() && followExtraColours[i] && extra.value) {
            // Extra-colour values are percentages, so 40 becomes position 0.4.
            tab->setExtraColourSlider(static_cast<int>(i), *extra.value / 100.0);
        }
    }
}

void ExtrasTabListener::sendSpeed(double position) {
    if (ExtrasTab* tab = state()) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), tab->scene(),
                         SceneControl::speedSlider, position);
    }
}

void ExtrasTabListener::sendExtraColour(double position, int index) {
    ExtrasTab* tab = state();
    // The index is mapped to its scene control; an index with no control sends nothing.
    const std::optional<SceneControl> slider = extraColourSlider(index);
    if (tab != nullptr && slider) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), tab->scene(), *slider, position);
    }
}

}  // namespace qr
