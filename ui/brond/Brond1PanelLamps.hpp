#pragma once

#include <array>
#include <optional>

#include "core/DeviceStatus.hpp"
#include "device/model/DeviceClasses.hpp"

namespace qr {

struct Brond1SceneButtonSlot {
    Brond1SceneButton sceneButton;
    bool lit = false;
};

struct PanelToggle {
    bool lit = false;
};

struct Brond1LedSlot {
    LedState ledState;
    bool lit = false;
};

struct Brond1LevelSlot {
    int threshold = 0;
    bool lit = false;
};

// Which lamps of the on-screen Brond 1 panel are lit. The flags persist from
// one refresh to the next: a refresh step whose device field is absent leaves
// its lamps as they are. (The device keeps its own `Brond1PanelState`: what
// the controller reported; this is what the screen shows of it.)
class Brond1PanelLamps {
public:
    static constexpr int sceneCount = 8;
    static constexpr int pageCount = 5;
    static constexpr int levelCount = 9;
    // The level bar's middle lamp (threshold 500), which is always lit
    // outside colour mode.
    static constexpr int middleLevel = 4;

    std::array<Brond1SceneButtonSlot, sceneCount> sceneLeds{{
        {Brond1SceneButton::sceneButton1},
        {Brond1SceneButton::sceneButton2},
        {Brond1SceneButton::sceneButton3},
        {Brond1SceneButton::sceneButton4},
        {Brond1SceneButton::sceneButton5},
        {Brond1SceneButton::sceneButton6},
        {Brond1SceneButton::sceneButton7},
        {Brond1SceneButton::sceneButton8},
    }};
    std::array<PanelToggle, pageCount> pageLeds{};
    // Dimmer, speed, colour.
    std::array<Brond1LedSlot, 3> modeLeds{{
        {LedState::dimmerLedOn},
        {LedState::speedLedOn},
        {LedState::colorLedOn},
    }};
    std::array<Brond1LevelSlot, levelCount> levelLeds{
        {{0}, {125}, {250}, {375}, {500}, {625}, {750}, {875}, {1000}}};
    bool blackoutLit = false;

    // Every lamp again from what the device last reported, in the panel's
    // order: mode, page, lit scene, level, blackout, unmatched scene bits.
    void refreshLeds(const Brond1PanelState& device);

    void showModeLed(LedState ledState);
    void showPageLed(int page);
    // The lamp of that button alone; none for none or noSceneButton.
    void showSceneButtonLed(std::optional<Brond1SceneButton> button);
    void showLevel(int level, LedState ledState);
    void allLedsOff();
    // Scene lamp i is lit exactly when bit i of `mask` is set.
    void showSceneLeds(int mask);
};

}  // namespace qr
