// Scene actions and status requests, per device family, as protocol messages.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "device/model/DeviceClasses.hpp"

namespace qr {
namespace {

// A computed level that does not fit its field is pinned to the field's
// range: wrapping round would send a different level altogether.
template <typename Field>
Field fitted(long value) {
    // Clamps to the range from 0 to the field's largest value before narrowing, so
    // fitted<std::uint16_t>(70000) gives 65535 and fitted<std::uint16_t>(-5) gives 0.
    return static_cast<Field>(
        std::clamp<long>(value, 0, static_cast<long>(std::numeric_limits<Field>::max())));
}

// Scene and zone indexes go out as 16-bit values through a plain cast, with no clamping.
std::uint16_t wire16(int index) {
    return static_cast<std::uint16_t>(index);
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; each cast keeps the low byte and
// so drops alpha, e.g. 0xFF336699 gives 0x33, 0x66 and 0x99.
RgbParts rgbOf(Argb colour) {
    return RgbParts{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                    static_cast<std::uint8_t>(colour)};
}

// The shape shared by Talvo 10, Brond 3 and Brond 5.
TXMessagePtr extendedState(const ZoneScene& scene, TriggerCommand command, long dimmer, long speed,
                           Argb colour) {
    // Dimmer and speed are each clamped into 16 bits; the zone is not part of this message.
    return std::make_shared<const ExtendedSceneStateTXMessage>(
        wire16(scene.sceneIndex), command, fitted<std::uint16_t>(dimmer),
        fitted<std::uint16_t>(speed), rgbOf(colour));
}

// Requests are numbered by position in the span, from 0 to size minus 1, one per zone; an empty
// span yields none.
std::vector<TXMessagePtr> zoneStatusRequests(std::span<const Zone> zones) {
    std::vector<TXMessagePtr> out;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        out.push_back(std::make_shared<const ZoneStatusTXMessage>(static_cast<std::uint16_t>(i)));
    }
    return out;
}

}  // namespace

// ---- Talvo 7 --------------------------------------------------------------

std::vector<TXMessagePtr> Talvo7Device::buildMessages(const ZoneScene& scene,
                                                      TriggerCommand command,
                                                      const SceneActionValues& values) {
    const std::uint16_t sceneNumber = wire16(scene.sceneIndex);
    const std::uint16_t zone = wire16(scene.zoneIndex);
    // Builds a scene state for this scene's zone, with the value clamped into 32 bits; dimmer and
    // speed below are rescaled with scaleRounded against 1000 and 100 first.
    const auto state = [&](std::uint16_t s, TriggerCommand c, long value) -> TXMessagePtr {
        return std::make_shared<const SceneStateTXMessage>(s, zone, c,
                                                           fitted<std::uint32_t>(value));
    };
    switch (command) {
        case TriggerCommand::sceneOff:
            // Starting scene 0 leaves the zone playing nothing.
            return {state(0, TriggerCommand::sceneOn, 0)};
        case TriggerCommand::sceneOn:
            return {state(sceneNumber, TriggerCommand::sceneOn, 0)};
        case TriggerCommand::sceneReset:
            // The reset carries an all-zero colour; the status request makes
            // the device report the scene's restored values.
            return {std::make_shared<const SceneStateTXMessage>(
                        sceneNumber, zone, TriggerCommand::sceneReset, 0, std::uint8_t{0},
                        std::uint8_t{0}, std::uint8_t{0}),
                    std::make_shared<const Talvo7SceneStatusTXMessage>()};
        case TriggerCommand::sceneDimmerSet:
            return {state(sceneNumber, command, scaleRounded(values.dimmer, 1000, 100))};
        case TriggerCommand::sceneSpeedSet:
            return {state(sceneNumber, command, scaleRounded(values.speed, 1000, 100))};
        case TriggerCommand::sceneColorSet: {
            const RgbParts rgb = rgbOf(values.colour);
            return {std::make_shared<const SceneStateTXMessage>(sceneNumber, zone, command, 0,
                                                                rgb.red, rgb.green, rgb.blue)};
        }
        // Pause, hue and extra-colour commands yield no messages on a Talvo 7.
        default:
            return {};
    }
}

// ---- Talvo 11 -------------------------------------------------------------

std::vector<TXMessagePtr> Talvo11Device::buildMessages(const ZoneScene& scene,
                                                       TriggerCommand command,
                                                       const SceneActionValues& values) {
    SceneTriggerPayload payload;
    payload.scene = wire16(scene.sceneIndex);
    // Mode 100 plays, pauses or stops the scene as a whole; mode 0 changes it.
    payload.mode = 0;
    // Only the four play, pause and stop commands switch to mode 100; reset sends mode 0 and sets
    // no value here.
    switch (command) {
        case TriggerCommand::sceneOff:
        case TriggerCommand::sceneOn:
        case TriggerCommand::scenePauseOff:
        case TriggerCommand::scenePauseOn:
            payload.mode = 100;
            break;
        case TriggerCommand::sceneReset:
            break;
        case TriggerCommand::sceneDimmerSet:
            payload.value = fitted<std::uint16_t>(levelFromDimmer(values.dimmer, 65535));
            break;
        case TriggerCommand::sceneSpeedSet:
            payload.value = fitted<std::uint16_t>(scaleRounded(values.speed, 6000, speedScale()));
            break;
        case TriggerCommand::sceneColorSet: {
            const RgbParts rgb = rgbOf(values.colour);
            // Each 8-bit channel is rescaled with scaleRounded against 65535 and 255, then
            // clamped; red, green and blue fill value, secondValue and thirdValue in that order.
            const auto wide = [](std::uint8_t channel) {
                return fitted<std::uint16_t>(scaleRounded(channel, 65535, 255));
            };
            payload.value = wide(rgb.red);
            payload.secondValue = wide(rgb.green);
            payload.thirdValue = wide(rgb.blue);
            break;
        }
        // A hue change carries only a zero value; the colour in values is not used.
        case TriggerCommand::sceneHueSet:
            payload.value = 0;
            break;
        case TriggerCommand::sceneExtraColorSet:
            // With no extra colour, or one whose value is empty, nothing is sent rather than a
            // message with a blank level.
            if (!values.extraColour || !values.extraColour->value) {
                return {};
            }
            // The extra colour's index goes in value, and its level, rescaled against 65535 and
            // 100, goes in secondValue; both are clamped to 16 bits.
            payload.value = fitted<std::uint16_t>(values.extraColour->index);
            payload.secondValue =
                fitted<std::uint16_t>(scaleRounded(*values.extraColour->value, 65535, 100));
            break;
    }
    // The switch has no default, so a command not listed still yields one message, carrying the
    // scene and mode 0.
    return {std::make_shared<const SceneTriggerTXMessage>(command, payload)};
}

// Sends one status request per scene entry, zone by zone in span order, so a scene index listed
// under two zones is requested twice.
std::vector<TXMessagePtr> Talvo11Device::statusRequests(std::span<const Zone> zones) const {
    std::vector<TXMessagePtr> out;
    for (const Zone& zone : zones) {
        for (const ZoneScene& scene : zone.scenes) {
            out.push_back(std::make_shared<const SceneStatusTXMessage>(wire16(scene.sceneIndex)));
        }
    }
    return out;
}

// ---- Talvo 10, Brond 3, Brond 5 -------------------------------------------

std::vector<TXMessagePtr> Talvo10Device::buildMessages(const ZoneScene& scene,
                                                       TriggerCommand command,
                                                       const SceneActionValues& values) {
    // Only on, reset and dimmer commands send anything, and each sends the full state: the dimmer
    // through levelFromDimmer against 255, the speed unscaled, and the colour.
    switch (command) {
        case TriggerCommand::sceneOn:
        case TriggerCommand::sceneReset:
        case TriggerCommand::sceneDimmerSet:
            return {extendedState(scene, command, levelFromDimmer(values.dimmer, 255),
                                  values.speed, values.colour)};
        default:
            return {};
    }
}

std::vector<TXMessagePtr> Talvo10Device::statusRequests(std::span<const Zone> zones) const {
    return zoneStatusRequests(zones);
}

std::vector<TXMessagePtr> Brond3Device::buildMessages(const ZoneScene& scene,
                                                      TriggerCommand command,
                                                      const SceneActionValues& values) {
    // Commands are filtered by number: every command numbered above sceneColorSet yields nothing,
    // and every other one sends the same full-state message built from all three values.
    if (command.number() > TriggerCommand(TriggerCommand::sceneColorSet).number()) {
        return {};
    }
    return {extendedState(scene, command, levelFromDimmer(values.dimmer, 2000),
                          scaleRounded(values.speed, 6000, speedScale()), values.colour)};
}

std::vector<TXMessagePtr> Brond3Device::statusRequests(std::span<const Zone> zones) const {
    return zoneStatusRequests(zones);
}

std::vector<TXMessagePtr> Brond5Device::buildMessages(const ZoneScene& scene,
                                                      TriggerCommand command,
                                                      const SceneActionValues& values) {
    // Speed always goes out as 0 on a Brond 5; a hue change also sends a dimmer of 0, so only its
    // colour counts.
    switch (command) {
        case TriggerCommand::sceneOff:
        case TriggerCommand::sceneOn:
        case TriggerCommand::sceneReset:
        case TriggerCommand::sceneDimmerSet:
        case TriggerCommand::sceneColorSet:
            return {extendedState(scene, command, levelFromDimmer(values.dimmer, 255), 0,
                                  values.colour)};
        case TriggerCommand::sceneHueSet:
            return {extendedState(scene, command, 0, 0, values.colour)};
        default:
            return {};
    }
}

std::vector<TXMessagePtr> Brond5Device::statusRequests(std::span<const Zone> zones) const {
    return zoneStatusRequests(zones);
}

// ---- Brond 1 --------------------------------------------------------------

std::optional<Brond1SceneButton> sceneButtonForScene(int scene, int page) {
    // Scenes count from 1 and pages from 0, so page p covers scenes 8p+1 to 8p+8; on page 1, scene
    // 10 is position 1, scene 3 gives -6 (noSceneButton) and scene 17 gives 8 (none).
    const int position = scene - 8 * page - 1;
    if (position < 0) {
        return Brond1SceneButton(Brond1SceneButton::noSceneButton);
    }
    if (position > 7) {
        return std::nullopt;
    }
    // One bit per position: 1 for position 0, up to 128 for position 7.
    return Brond1SceneButton::fromValue(1LL << position);
}

const TXMessagePtr& Brond1Device::releaseMessage() {
    // Built on first call and then reused, so every press hands out the same shared message
    // object.
    static const TXMessagePtr message = std::make_shared<const Brond1ButtonTXMessage>(
        Brond1SceneButton::noSceneButton, Brond1OtherButton::noButton, 255);
    return message;
}

const TXMessagePtr& Brond1Device::selectMessage() {
    static const TXMessagePtr message = std::make_shared<const Brond1ButtonTXMessage>(
        Brond1SceneButton::noSceneButton, Brond1OtherButton::select, 255);
    return message;
}

std::optional<int> Brond1Device::nearestColourValue(Argb colour) {
    const auto distance = [](Argb a, Argb b) {
        long sum = 0;
        // Squared distance over red, green and blue only, since masking each shifted byte drops
        // alpha; e.g. (10, 20, 30) against (0, 0, 0) gives 100 + 400 + 900 = 1400.
        for (int shift : {16, 8, 0}) {
            const long d =
                static_cast<long>((a >> shift) & 0xFFU) - static_cast<long>((b >> shift) & 0xFFU);
            sum += d * d;
        }
        return sum;
    };
    const WheelColour* nearest = nullptr;
    long nearestDistance = 0;
    for (const WheelColour& wheel : wheelColours()) {
        const long d = distance(colour, wheel.colour);
        // Only a strictly nearer colour replaces an earlier one.
        if (nearest == nullptr || d < nearestDistance) {
            nearest = &wheel;
            nearestDistance = d;
        }
    }
    // An empty wheel table, or a nearest colour with no values, gives none; otherwise the first of
    // its values is used.
    if (nearest == nullptr || nearest->values.empty()) {
        return std::nullopt;
    }
    return nearest->values.front();
}

std::vector<TXMessagePtr> Brond1Device::ledModeMessages(LedState target) {
    const std::optional<LedState> current = panel_.ledState;
    std::vector<TXMessagePtr> out;
    // One press when the state is unknown or the target is the next mode; two when it lies one
    // step back, e.g. speed to dimmer goes through colour.
    if (current != target) {
        // Each select press steps dimmer -> speed -> colour -> dimmer.
        const bool twoSteps =
            current && ((*current == LedState::dimmerLedOn && target == LedState::colorLedOn) ||
                        (*current == LedState::speedLedOn && target == LedState::dimmerLedOn) ||
                        (*current == LedState::colorLedOn && target == LedState::speedLedOn));
        for (int step = 0; step < (twoSteps ? 2 : 1); ++step) {
            out.push_back(selectMessage());
            out.push_back(releaseMessage());
        }
    }
    // Stored even when no press was needed, so a later call with the same target sends nothing; an
    // unknown state becomes the target after a single press.
    panel_.ledState = target;
    return out;
}

std::vector<TXMessagePtr> Brond1Device::buildMessages(const ZoneScene& scene,
                                                      TriggerCommand command,
                                                      const SceneActionValues& values) {
    // A Brond 1 page holds eight scenes; the zone index of its scenes is the page.
    const std::optional<Brond1SceneButton> button =
        sceneButtonForScene(scene.sceneIndex, scene.zoneIndex);
    // A scene whose state is empty sends nothing, whatever the command.
    if (!scene.state) {
        return {};
    }
    const auto press = [](Brond1SceneButton sceneButton, long value) -> TXMessagePtr {
        return std::make_shared<const Brond1ButtonTXMessage>(
            sceneButton, Brond1OtherButton::noButton, static_cast<std::uint8_t>(value));
    };
    // The wheel runs 0 to 100; 255 would read as "all buttons released".
    const auto wheelLevel = [](long value) { return std::clamp<long>(value, 0, 100); };
    // While the LED shows another mode, the only output is the presses that switch it, and the
    // requested level is dropped.
    const auto levelPress = [&](LedState led, int percent) -> std::vector<TXMessagePtr> {
        if (panel_.ledState != led) {
            // The value follows with the user's next action of this kind.
            return ledModeMessages(led);
        }
        if (!button) {
            return {};
        }
        // The level goes out with no scene button, clamped to 0 through 100, followed by a
        // release.
        return {
            press(Brond1SceneButton::noSceneButton, wheelLevel(scaleRounded(percent, 100, 100))),
            releaseMessage()};
    };

    switch (command) {
        case TriggerCommand::sceneOn:
            // Starting a scene needs no page or button: the quick trigger carries the scene index
            // itself.
            return {
                std::make_shared<const BrondQuickSceneTriggerTXMessage>(wire16(scene.sceneIndex))};
        case TriggerCommand::scenePauseOff:
            if (!button) {
                return {};
            }
            return {press(*button, 255), releaseMessage()};
        case TriggerCommand::sceneReset:
            if (!button) {
                return {};
            }
            // A 255 press with no scene button and its release come first, and only then the
            // scene's own button is pressed and released.
            return {press(Brond1SceneButton::noSceneButton, 255), releaseMessage(),
                    press(*button, 255), releaseMessage()};
        case TriggerCommand::sceneDimmerSet:
            return levelPress(LedState::dimmerLedOn, values.dimmer);
        case TriggerCommand::sceneSpeedSet:
            return levelPress(LedState::speedLedOn, values.speed);
        case TriggerCommand::sceneColorSet: {
            // Colour follows the same pattern as levelPress, but its value is the nearest wheel
            // colour's value and is not clamped by wheelLevel.
            if (panel_.ledState != LedState::colorLedOn) {
                return ledModeMessages(LedState::colorLedOn);
            }
            const std::optional<int> value = nearestColourValue(values.colour);
            if (!button || !value) {
                return {};
            }
            return {press(Brond1SceneButton::noSceneButton, *value), releaseMessage()};
        }
        default:
            return {};
    }
}

// The zones are ignored: a Brond 1 is always asked once for its LED states.
std::vector<TXMessagePtr> Brond1Device::statusRequests(std::span<const Zone>) const {
    return {std::make_shared<const Brond1LedStatesTXMessage>()};
}

}  // namespace qr
