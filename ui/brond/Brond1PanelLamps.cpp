#include "ui/brond/Brond1PanelLamps.hpp"

#include <cstddef>

namespace qr {

void Brond1PanelLamps::refreshLeds(const Brond1PanelState& device) {
    if (device.ledState) {
        showModeLed(*device.ledState);
    }
    if (device.page) {
        showPageLed(*device.page);
    }
    if (device.litSceneButton && device.page && device.lastSceneState) {
        if (device.lastSceneState->playState == SceneState::stopped) {
            showSceneButtonLed(std::nullopt);
        } else {
            showSceneButtonLed(sceneButtonForScene(*device.litSceneButton, *device.page));
        }
    }
    if (device.sliderLevel && device.ledState) {
        showLevel(*device.sliderLevel, *device.ledState);
    }
    blackoutLit = device.ledsOff;
    if (device.ledsOff) {
        allLedsOff();
    }
    if (device.unmatchedSceneBits) {
        showSceneLeds(*device.unmatchedSceneBits);
    }
}

void Brond1PanelLamps::showModeLed(LedState ledState) {
    for (Brond1LedSlot& slot : modeLeds) {
        slot.lit = slot.ledState == ledState;
    }
}

void Brond1PanelLamps::showPageLed(int page) {
    for (std::size_t i = 0; i < pageLeds.size(); ++i) {
        pageLeds[i].lit = static_cast<int>(i) == page;
    }
}

void Brond1PanelLamps::showSceneButtonLed(std::optional<Brond1SceneButton> button) {
    for (Brond1SceneButtonSlot& slot : sceneLeds) {
        slot.lit =
            button && *button != Brond1SceneButton::noSceneButton && slot.sceneButton == *button;
    }
}

void Brond1PanelLamps::showLevel(int level, LedState ledState) {
    for (std::size_t i = 0; i < levelLeds.size(); ++i) {
        Brond1LevelSlot& slot = levelLeds[i];
        const int index = static_cast<int>(i);
        if (ledState == LedState::colorLedOn) {
            // A colour is one position of the wheel, not an amount.
            slot.lit = level == slot.threshold;
        } else if (index == 0 || index == levelCount - 1) {
            slot.lit = level == slot.threshold;
        } else if (index == middleLevel) {
            slot.lit = true;
        } else if (index > middleLevel) {
            slot.lit = level >= slot.threshold;
        } else {
            slot.lit = level <= slot.threshold;
        }
    }
}

void Brond1PanelLamps::allLedsOff() {
    for (PanelToggle& page : pageLeds) {
        page.lit = false;
    }
    for (Brond1SceneButtonSlot& scene : sceneLeds) {
        scene.lit = false;
    }
    for (Brond1LedSlot& mode : modeLeds) {
        mode.lit = false;
    }
    for (Brond1LevelSlot& level : levelLeds) {
        level.lit = false;
    }
}

void Brond1PanelLamps::showSceneLeds(int mask) {
    for (std::size_t i = 0; i < sceneLeds.size(); ++i) {
        sceneLeds[i].lit = (mask >> i & 1) != 0;
    }
}

}  // namespace qr
