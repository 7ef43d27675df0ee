// Received scene state, per device family, turned into percent and ARGB terms.

#include <bit>
#include <cstdint>
#include <optional>
#include <variant>

#include "device/model/DeviceClasses.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {
namespace {

// Talvo 7 and Brond 3 mark a missing colour with 0x0FFFFFFF, Brond 5 with 0xFFFFFFFF.
constexpr std::uint32_t noColourLow = 0x0FFFFFFF;
constexpr std::uint32_t noColourAll = 0xFFFFFFFF;
// Marks an unset 16-bit field: speed, zone, extra values and priority.
constexpr std::uint16_t noValue = 0xFFFF;
// The Talvo 7 reports a dimmer it does not know as 2000, not 0xFFFF.
constexpr std::uint16_t talvo7NoDimmer = 2000;
// Alpha byte put on every colour this file builds from raw channels, so those colours are always
// fully opaque.
constexpr Argb opaque = 0xFF000000;

std::optional<Argb> colourFromRaw(std::uint32_t raw, std::uint32_t noColourMarker) {
    if (raw == noColourMarker) {
        return std::nullopt;
    }
    return opaque | (raw & 0x00FFFFFFU);
}

// round(raw x scale / divisor), none for the family's marker.
std::optional<int> scaledOrNone(std::uint16_t raw, std::uint16_t marker, int scale, int divisor) {
    // The marker test runs before scaling, so a marker never turns into a large percent; for
    // example, a raw 500 with scale 100 and divisor 1000 gives 50.
    if (raw == marker) {
        return std::nullopt;
    }
    return static_cast<int>(scaleRounded(raw, scale, divisor));
}

// Firmware above 99 counts scenes from 0 in its reports.
int reportedScene(std::uint16_t scene, int firmwareVersion) {
    // With firmware 100, a reported scene 0 becomes 1, the same number older firmware reports for
    // that scene; version 99 and below pass through unchanged.
    return scene + (firmwareVersion > 99 ? 1 : 0);
}

// Only the play state and the dimmer are set; every other field keeps SceneRuntimeState's
// defaults.
SceneRuntimeState stoppedWith(std::optional<int> dimmer) {
    SceneRuntimeState state;
    state.playState = SceneState::stopped;
    state.dimmer = dimmer;
    return state;
}

}  // namespace

// ---- Talvo 7 --------------------------------------------------------------

std::optional<SceneRuntimeState> Talvo7Device::defaultSceneState() const {
    return stoppedWith(100);
}

// Any message that is not a Talvo 7 scene status gives none. Every converted report is flagged
// modified, whatever its values.
std::optional<SceneStateUpdate> Talvo7Device::sceneStateUpdate(const RXMessage& message) {
    const auto* status = rxMessageAs<Talvo7SceneStatusRXMessage>(message);
    if (status == nullptr) {
        return std::nullopt;
    }
    SceneStateUpdate update;
    SceneRuntimeState& state = update.state;
    // Dimmer and speed arrive in tenths of a percent, so raw 1000 becomes 100. The dimmer's
    // missing marker is talvo7NoDimmer, while the speed's is noValue.
    state.dimmer = scaledOrNone(status->dimmer(), talvo7NoDimmer, 100, 1000);
    state.speed = scaledOrNone(status->speed(), noValue, 100, 1000);
    state.colour = colourFromRaw(status->colour(), noColourLow);
    state.modified = true;
    if (status->playState() == Talvo7SceneState::running) {
        state.playState = SceneState::running;
        update.zoneIndex = status->zone();
        update.sceneIndex = status->scene();
    } else {
        // A stopped report names no scene; its scene number is the zone.
        state.playState = SceneState::stopped;
        update.zoneIndex = status->scene();
        update.sceneIndex = 0;
    }
    // The fallback runs after the play-state branch, so every Talvo 7 update carries a dimmer, 100
    // when none was reported.
    if (!state.dimmer) {
        state.dimmer = defaultSceneState()->dimmer;
    }
    return update;
}

// ---- Talvo 10 -------------------------------------------------------------

std::optional<SceneRuntimeState> Talvo10Device::defaultSceneState() const {
    return stoppedWith(100);
}

std::optional<SceneStateUpdate> Talvo10Device::sceneStateUpdate(const RXMessage& message) {
    const auto* status = rxMessageAs<ZoneStatusRXMessage>(message);
    if (status == nullptr) {
        return std::nullopt;
    }
    SceneStateUpdate update;
    SceneRuntimeState& state = update.state;
    // A report without a scene state is read as stopped.
    state.playState = status->sceneState().value_or(SceneState::stopped);
    state.dimmer = dimmerFromLevel(status->dimmer(), 255);
    if (state.dimmer) {
        // Modified is set only when a dimmer is reported, and true only if it differs from 100;
        // with no dimmer the flag keeps its default and the dimmer becomes 100.
        state.modified = *state.dimmer != 100;
    } else {
        state.dimmer = defaultSceneState()->dimmer;
    }
    update.zoneIndex = status->zone();
    // The scene is shifted to one-based numbering for firmware above 99.
    update.sceneIndex = reportedScene(status->scene(), firmwareVersion());
    return update;
}

// ---- Brond 3 --------------------------------------------------------------

std::optional<SceneRuntimeState> Brond3Device::defaultSceneState() const {
    // The default is stopped, with dimmer and speed at 100, opaque black and three empty extra
    // colours, matching the three extra slots read from zone reports.
    SceneRuntimeState state = stoppedWith(100);
    state.speed = 100;
    state.colour = opaque;
    state.extraColours = emptyExtraColourValues(3);
    return state;
}

std::optional<SceneStateUpdate> Brond3Device::sceneStateUpdate(const RXMessage& message) {
    return visitRX<std::optional<SceneStateUpdate>>(
        message,
        [](const UiStatusV2RXMessage& ui) -> std::optional<SceneStateUpdate> {
            // Only the main display's report says which zone plays.
            if (ui.displayNumber() != 0) {
                return std::nullopt;
            }
            SceneStateUpdate update;
            update.state.playState = ui.sceneState().value_or(SceneState::stopped);
            update.zoneIndex = ui.zoneNumber();
            return update;
        },
        [this](const ZoneStatusRXMessage& status) -> std::optional<SceneStateUpdate> {
            // A zone of noValue means the report places nothing, so it is dropped.
            if (status.zone() == noValue) {
                return std::nullopt;
            }
            const SceneState playState = status.sceneState().value_or(SceneState::stopped);
            SceneRuntimeState state;
            state.playState = playState;
            // The Brond 3 dimmer level runs to 2000, where Talvo 10 and Brond 5 use 255.
            state.dimmer = dimmerFromLevel(status.dimmer(), 2000);
            // Speed is scaled by speedScale over 6000; if speedScale were 100, a raw 3000 would
            // give 50.
            state.speed = scaledOrNone(status.speed(), noValue, speedScale(), 6000);
            state.colour = colourFromRaw(status.colour(), noColourLow);
            // The first extra value is not an extra colour on this family.
            for (int i = 0; i < 3; ++i) {
                // Slots 1 to 3 fill extra colour indices 0 to 2; raw values are kept unscaled, and
                // noValue leaves a slot unset.
                const std::uint16_t raw = status.extraValues()[static_cast<std::size_t>(i) + 1];
                state.extraColours.push_back(
                    ExtraColourValue{i, raw == noValue ? std::nullopt : std::optional<int>(raw)});
            }

            // When nothing at all is reported, the default state replaces every field except the
            // play state.
            if (!state.dimmer && !state.speed && !state.colour &&
                noExtraColourSet(state.extraColours)) {
                state = *defaultSceneState();
                state.playState = playState;
            } else {
                const auto noneOr = [](const std::optional<int>& v, int at) {
                    return !v || *v == at;
                };
                // The report is unmodified only when dimmer and speed are absent or exactly 100,
                // no colour is reported and no extra colour is set; a dimmer of 80 alone makes it
                // modified.
                state.modified = !(noneOr(state.dimmer, 100) && noneOr(state.speed, 100) &&
                                   !state.colour && !anyExtraColourSet(state.extraColours));
            }
            // Zone and scene come straight from the report, and unlike Talvo 10 and Brond 5 the
            // scene is not shifted for firmware.
            return SceneStateUpdate{state, status.zone(), status.scene()};
        });
}

// ---- Brond 5 --------------------------------------------------------------

std::optional<SceneRuntimeState> Brond5Device::defaultSceneState() const {
    SceneRuntimeState state = stoppedWith(100);
    state.saturation = 100;
    state.colour = opaque;
    return state;
}

std::optional<SceneStateUpdate> Brond5Device::sceneStateUpdate(const RXMessage& message) {
    return visitRX<std::optional<SceneStateUpdate>>(
        message,
        [](const Brond5StatusRXMessage& panel) -> std::optional<SceneStateUpdate> {
            // The panel's red, green and blue are packed into the three low bytes under full
            // alpha; the update targets zone 0, and no scene index is set.
            SceneStateUpdate update;
            update.state.colour = opaque | (Argb{panel.red()} << 16) | (Argb{panel.green()} << 8) |
                                  Argb{panel.blue()};
            update.zoneIndex = 0;
            return update;
        },
        [this](const ZoneStatusRXMessage& status) -> std::optional<SceneStateUpdate> {
            if (status.zone() == noValue) {
                return std::nullopt;
            }
            SceneRuntimeState state;
            // A missing play state stays unset here, whereas Brond 3 falls back to stopped.
            state.playState = status.sceneState();
            state.dimmer = dimmerFromLevel(status.dimmer(), 255);
            // Saturation comes from extra slot 0 on a 0 to 255 scale, so raw 255 gives 100 and raw
            // 128 gives 50.
            state.saturation = scaledOrNone(status.extraValues()[0], noValue, 100, 255);
            // Brond 5 uses the all-ones marker, so 0x0FFFFFFF is a real colour on this family.
            state.colour = colourFromRaw(status.colour(), noColourAll);

            const bool saturationAtRest = !state.saturation || *state.saturation == 100;
            if (!state.dimmer && !state.colour && saturationAtRest) {
                const std::optional<SceneState> playState = state.playState;
                state = *defaultSceneState();
                state.playState = playState;
            } else {
                // The report is modified if the dimmer is set and not 100, any colour is reported,
                // or saturation is set to anything but 100.
                state.modified = (state.dimmer && *state.dimmer != 100) ||
                                 state.colour.has_value() || !saturationAtRest;
            }
            // A Brond 5 has a single zone.
            return SceneStateUpdate{state, 0, reportedScene(status.scene(), firmwareVersion())};
        });
}

// ---- Talvo 11 -------------------------------------------------------------

std::optional<SceneStateUpdate> Talvo11Device::sceneStateUpdate(const RXMessage& message) {
    // The report is a list of typed items; a field whose item is absent keeps its default, and a
    // later item of one kind overwrites an earlier one.
    const auto* status = rxMessageAs<SceneStatusRXMessage>(message);
    if (status == nullptr) {
        return std::nullopt;
    }
    SceneStateUpdate update;
    SceneRuntimeState& state = update.state;
    // Slots are created empty up front, one per name in extraColourNames, so an item can only fill
    // a slot that already exists.
    state.extraColours = emptyExtraColourValues(static_cast<int>(extraColourNames().size()));
    // A 16-bit channel is narrowed to 8 bits with rounding: 65535 gives 255 and 32768 gives 128.
    const auto wide = [](std::uint16_t channel) {
        return static_cast<Argb>(scaleRounded(channel, 255, 65535));
    };
    for (const StatusItem& item : status->items()) {
        if (const auto* zone = std::get_if<ZoneIndexStatusItem>(&item)) {
            update.zoneIndex = zone->zone;
        } else if (const auto* priority = std::get_if<PriorityStatusItem>(&item)) {
            state.priority = priority->priority == noValue ? std::nullopt
                                                           : std::optional<int>(priority->priority);
        } else if (const auto* extra = std::get_if<ExtraColourStatusItem>(&item)) {
            // An index past the device's extra colours is dropped.
            for (ExtraColourValue& value : state.extraColours) {
                if (value.index == extra->index) {
                    // Extra levels span 0 to 65535 and become a percent, so 65535 gives 100.
                    value.value = static_cast<int>(scaleRounded(extra->level, 100, 65535));
                }
            }
        } else if (const auto* colour = std::get_if<ColourStatusItem>(&item)) {
            state.colour = opaque | (wide(colour->red) << 16) | (wide(colour->green) << 8) |
                           wide(colour->blue);
        } else if (const auto* speed = std::get_if<SpeedStatusItem>(&item)) {
            // Speed uses the same speedScale over 6000 as Brond 3, while the dimmer uses
            // dimmerScale over the full 16-bit range.
            state.speed = static_cast<int>(scaleRounded(speed->level, speedScale(), 6000));
        } else if (const auto* dimmer = std::get_if<DimmerStatusItem>(&item)) {
            state.dimmer = static_cast<int>(scaleRounded(dimmer->level, dimmerScale(), 65535));
        } else if (const auto* play = std::get_if<SceneStateStatusItem>(&item)) {
            state.playState = play->state;
        }
    }
    // The scene index is taken as reported, with no firmware shift.
    update.sceneIndex = status->scene();
    return update;
}

// ---- Brond 1 --------------------------------------------------------------

const std::vector<Brond1Device::WheelColour>& Brond1Device::wheelColours() {
    // Each colour's first value is the one a button press sends; the larger
    // ones are the slider levels the panel reports.
    static const std::vector<WheelColour> colours{
        {"red", 0xFFF44336, {0, 0, 750}}, {"yellow", 0xFFFFEB3B, {10, 125}},
        {"green", 0xFF4CAF50, {20, 250}}, {"cyan", 0xFF00BCD4, {40, 375}},
        {"blue", 0xFF2196F3, {50, 500}},  {"purple", 0xFF9C27B0, {60, 625}},
        {"white", 0xFFFFFFFF, {90, 875}}, {"black", 0xFF000000, {100, 1000}},
    };
    // The table is built on the first call and then shared by every caller.
    return colours;
}

// A linear search returns the first wheel colour whose list holds the level; for example, 500
// gives blue, and a level that is not listed gives none.
std::optional<Argb> Brond1Device::colourOfValue(int level) {
    for (const WheelColour& wheel : wheelColours()) {
        for (int value : wheel.values) {
            if (value == level) {
                return wheel.colour;
            }
        }
    }
    return std::nullopt;
}

namespace {

// The step every scene-bearing LED report ends with: the slider's meaning
// depends on which level the wheel LED shows.
SceneStateUpdate withSliderLevel(const Brond1PanelState& panel, SceneRuntimeState state) {
    // The slider means something only once both a slider level and an LED mode have been seen;
    // until then the state passes through untouched.
    if (panel.sliderLevel && panel.ledState) {
        const auto level = static_cast<std::uint16_t>(*panel.sliderLevel);
        switch (*panel.ledState) {
            case LedState::dimmerLedOn:
                // Dimmer and speed sliders run from 0 to 1000, so level 250 gives 25.
                state.dimmer = scaledOrNone(level, noValue, 100, 1000);
                break;
            case LedState::speedLedOn:
                state.speed = scaledOrNone(level, noValue, 100, 1000);
                break;
            case LedState::colorLedOn:
                // A level missing from the wheel table clears the colour.
                state.colour = Brond1Device::colourOfValue(level);
                break;
            case LedState::ledUnknown:
                break;
        }
    }
    return SceneStateUpdate{state, panel.page, panel.litSceneButton};
}

}  // namespace

// Status arrives as separate LED reports that each update panel_. Zone and mode reports only
// record state and return none, while slider, scene, power and all-off reports build an update
// from everything recorded so far. The order of arrival therefore decides what an update shows.
std::optional<SceneStateUpdate> Brond1Device::sceneStateUpdate(const RXMessage& message) {
    // Every LED report turns the lamps back on and starts from a running,
    // modified scene.
    const auto start = [this] {
        panel_.ledsOff = false;
        SceneRuntimeState state;
        state.playState = SceneState::running;
        state.modified = true;
        return state;
    };
    // Power and all-off reports give a stopped state with the LEDs marked off; start first clears
    // ledsOff, and it is then set again.
    const auto lampsOff = [&] {
        SceneRuntimeState state = start();
        state.playState = SceneState::stopped;
        panel_.ledsOff = true;
        return withSliderLevel(panel_, state);
    };
    return visitRX<std::optional<SceneStateUpdate>>(
        message,
        [&](const Brond1LedZoneStateRXMessage& zone) -> std::optional<SceneStateUpdate> {
            // The state start returns is discarded; only its clearing of ledsOff matters here.
            start();
            const int raw = zone.zoneValue();
            panel_.rawZone = raw;
            // The panel shows five pages of eight scenes.
            int page = raw - 1;
            // The raw zone folds onto pages 0 to 4: raw 1 gives page 0, raw 7 gives page 1 and raw
            // 11 gives page 0.
            while (page > 4) {
                page -= 5;
            }
            panel_.page = page;
            return std::nullopt;
        },
        [&](const Brond1LedModeStateRXMessage& mode) -> std::optional<SceneStateUpdate> {
            start();
            panel_.ledState = mode.ledState();
            return std::nullopt;
        },
        [&](const Brond1LedSliderStateRXMessage& slider) {
            const SceneRuntimeState state = start();
            // The level is stored before withSliderLevel reads it, so this report's own level is
            // the one applied.
            panel_.sliderLevel = slider.sliderLevel();
            return withSliderLevel(panel_, state);
        },
        [&](const Brond1LedScenesStateRXMessage& scenes) {
            SceneRuntimeState state = start();
            const std::uint16_t bits = scenes.litSceneBits();
            // A scene number is derived only when fromValue accepts the bits and a raw zone has
            // been seen.
            const SceneButtonState button = SceneButtonState::fromValue(bits);
            if (panel_.rawZone && button != SceneButtonState::buttonUnknown) {
                // This is the position of the highest set bit, so bits 0x0001 give 0 and 0x0080
                // give 7.
                const int bitIndex =
                    static_cast<int>(std::bit_width(static_cast<unsigned>(bits))) - 1;
                // For example, raw zone 1 with bit 0 gives scene 1, with bit 7 it gives scene 8,
                // and raw zone 2 with bit 0 gives scene 9.
                panel_.litSceneButton = *panel_.rawZone * 8 + bitIndex - 7;
                panel_.unmatchedSceneBits = std::nullopt;
                // Mode mode1 reads as paused, and any other mode as running.
                state.playState =
                    scenes.mode() == Mode::mode1 ? SceneState::paused : SceneState::running;
            } else if (bits != 0) {
                // Several lamps lit (or no zone known yet): the panel shows the
                // bits as they are.
                panel_.unmatchedSceneBits = bits;
            } else {
                // With no lamp lit no scene plays, and this is the one LED report that clears
                // modified.
                state.playState = SceneState::stopped;
                state.modified = false;
                panel_.unmatchedSceneBits = std::nullopt;
            }
            // The state is stored before the slider step, so panel_ keeps the version without
            // slider values.
            panel_.lastSceneState = state;
            return withSliderLevel(panel_, state);
        },
        [&](const Brond1LedPowerStateRXMessage&) { return lampsOff(); },
        [&](const Brond1AllLedOffRXMessage&) { return lampsOff(); });
}

}  // namespace qr
