#pragma once

#include <optional>
#include <variant>

#include "core/AppStateNotifiers.hpp"
#include "core/ControllerAgent.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// Scenes triggered above this priority are the controller's, not the user's.
inline constexpr int highestUnlockedPriority = 100;

// Whether a scene at this priority is locked against the user's controls; no
// priority (a scene without state) is unlocked.
constexpr bool isLockedPriority(std::optional<int> priority) {
    return priority && *priority > highestUnlockedPriority;
}

// The nearest whole number, halves upward: how a control's position becomes a
// level.
int roundHalfUp(double value);

// The screens' controls that act on a scene.
enum class SceneControl {
    // Sliders. Their value is the position, 0 to 1, sent as that share of the
    // connected device's dimmer range, or of its speed range for speed and
    // the extra colours.
    dimmerSlider,
    speedSlider,
    extraColour1Slider,
    extraColour2Slider,
    extraColour3Slider,
    // Their value is the colour they send.
    saturationSlider,
    rgbWheel,
    temperatureWheel,
    favouriteColour,
    // The scene panel's buttons; no value.
    pauseButton,
    resumeButton,
    resetButton,
    // The zone card's tile taps and its RESET; no value. They answer to the
    // zone's lock, which the card keeps, rather than the scene's own, and
    // never start the scene first.
    tileStart,
    tileStop,
    zoneReset,
};

// The slider of the device's extra colour at `index`; none past the third.
std::optional<SceneControl> extraColourSlider(int index);

// A slider's position, a colour, or nothing for a button.
using SceneControlValue = std::variant<std::monostate, double, Argb>;

enum class SceneSendResult { sent, locked };

// The one way a screen's control acts on a scene. A locked scene gets nothing,
// and the user is told so through the popup message; otherwise a stopped (or
// stopping) scene is started first, except by the zone card, and the value
// goes to the agent in the device's units. The agent sends nothing when no
// device is connected. A value of another kind than the control's is a
// programming error (std::bad_variant_access).
SceneSendResult sendSceneControl(ControllerAgent& agent, AppStateNotifiers& notifiers,
                                 const ZoneScene& scene, SceneControl control,
                                 SceneControlValue value = {});

}  // namespace qr
