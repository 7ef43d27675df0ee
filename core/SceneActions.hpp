#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ControlIdentifier.hpp"
#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

// The values that come with a scene action, for designated initialisers:
// sendAction(scene, command, control, {.startIfStopped = true, .dimmer = 40}).
// Commands ignore the values they do not use.
struct SceneActionOptions {
    // Start a stopped (or stopping) scene first, so that moving one of its
    // sliders brings it on.
    bool startIfStopped = false;
    // In the device's dimmer range.
    int dimmer = 0;
    std::optional<ExtraColourValue> extraColour{};
    Argb colour = 0;
    // In the device's speed range.
    int speed = 0;
};

// Shared by every panel button message of the Brond controllers.
inline constexpr std::string_view brondButtonKey = "brondButton";

// The coalescing key of an action's own messages: the control's key, or none.
inline std::optional<std::string> actionKey(std::optional<ControlIdentifier> control) {
    if (!control) {
        return std::nullopt;
    }
    return std::string(control->key());
}

// The key of the scene start put in front of an action. It differs from the
// action's key, so the action's messages cannot replace the start in a paced
// device's queue, while the starts of one drag still coalesce with each other
// and keep their place ahead of the values.
inline std::optional<std::string> startKey(std::optional<ControlIdentifier> control) {
    if (!control) {
        return std::nullopt;
    }
    return std::string(control->key()) + ":start";
}

}  // namespace qr
