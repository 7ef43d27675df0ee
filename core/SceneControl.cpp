#include "core/SceneControl.hpp"

#include <cmath>

namespace qr {
namespace {

// What a control's value becomes in the action's options.
enum class Units { none, dimmer, speed, extraColour, colour };

struct ControlRow {
    TriggerCommand command;
    ControlIdentifier identifier;
    Units units;
    // The scene panel's controls answer to the scene's lock and start a
    // stopped scene; the zone card's do neither.
    bool ofScenePanel = true;
    int extraColourIndex = 0;
};

ControlRow rowOf(SceneControl control) {
    using C = ControlIdentifier;
    using T = TriggerCommand;
    switch (control) {
        case SceneControl::dimmerSlider:
            return {T::sceneDimmerSet, C::dimmerSlider, Units::dimmer};
        case SceneControl::speedSlider:
            return {T::sceneSpeedSet, C::speedSlider, Units::speed};
        case SceneControl::extraColour1Slider:
            return {T::sceneExtraColorSet, C::extraColour1Slider, Units::extraColour, true, 0};
        case SceneControl::extraColour2Slider:
            return {T::sceneExtraColorSet, C::extraColour2Slider, Units::extraColour, true, 1};
        case SceneControl::extraColour3Slider:
            return {T::sceneExtraColorSet, C::extraColour3Slider, Units::extraColour, true, 2};
        case SceneControl::saturationSlider:
            return {T::sceneColorSet, C::saturationSlider, Units::colour};
        case SceneControl::rgbWheel:
            return {T::sceneColorSet, C::rgbWheel, Units::colour};
        case SceneControl::temperatureWheel:
            return {T::sceneColorSet, C::temperatureWheel, Units::colour};
        case SceneControl::favouriteColour:
            return {T::sceneColorSet, C::favouriteColour, Units::colour};
        case SceneControl::pauseButton:
            return {T::scenePauseOn, C::button, Units::none};
        case SceneControl::resumeButton:
            return {T::scenePauseOff, C::button, Units::none};
        case SceneControl::resetButton:
            return {T::sceneReset, C::button, Units::none};
        case SceneControl::tileStart:
            return {T::sceneOn, C::button, Units::none, false};
        case SceneControl::tileStop:
            return {T::sceneOff, C::button, Units::none, false};
        case SceneControl::zoneReset:
            return {T::sceneReset, C::button, Units::none, false};
    }
    return {T::sceneReset, C::button, Units::none, false};
}

void showLockedSceneMessage(AppStateNotifiers& notifiers) {
    notifiers.popupMessage.emit(PopupMessage{
        .action = {},
        .title = "Locked scene",
        .text = "This scene is locked due to being triggered with a high priority.",
    });
}

}  // namespace

int roundHalfUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

std::optional<SceneControl> extraColourSlider(int index) {
    switch (index) {
        case 0:
            return SceneControl::extraColour1Slider;
        case 1:
            return SceneControl::extraColour2Slider;
        case 2:
            return SceneControl::extraColour3Slider;
        default:
            return std::nullopt;
    }
}

SceneSendResult sendSceneControl(ControllerAgent& agent, AppStateNotifiers& notifiers,
                                 const ZoneScene& scene, SceneControl control,
                                 SceneControlValue value) {
    const ControlRow row = rowOf(control);
    if (row.ofScenePanel && isLockedPriority(scene.state ? scene.state->priority : std::nullopt)) {
        showLockedSceneMessage(notifiers);
        return SceneSendResult::locked;
    }
    SceneActionOptions options{.startIfStopped = row.ofScenePanel};
    const auto share = [&value](int range) { return roundHalfUp(std::get<double>(value) * range); };
    switch (row.units) {
        case Units::none:
            break;
        case Units::dimmer:
            options.dimmer = share(notifiers.dimmerRangeOrDefault());
            break;
        case Units::speed:
            options.speed = share(notifiers.extraColourRangeOrDefault());
            break;
        case Units::extraColour:
            options.extraColour = ExtraColourValue{row.extraColourIndex,
                                                   share(notifiers.extraColourRangeOrDefault())};
            break;
        case Units::colour:
            options.colour = std::get<Argb>(value);
            break;
    }
    agent.sendAction(scene, row.command, row.identifier, options);
    return SceneSendResult::sent;
}

}  // namespace qr
