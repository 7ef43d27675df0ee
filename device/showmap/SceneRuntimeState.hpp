#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/model/ProtocolValues.hpp"

namespace qr {

// A colour as 32-bit ARGB: alpha in bits 24 to 31, then red, green and blue.
using Argb = std::uint32_t;

// One extra colour of a scene. In an update a none value means the device did
// not report it; in a scene's own state every value is present.
struct ExtraColourValue {
    int index = 0;
    std::optional<int> value;

    friend bool operator==(const ExtraColourValue&, const ExtraColourValue&) = default;
};

// n records with indexes 0 to n - 1 and value 0 (none when n is not positive).
std::vector<ExtraColourValue> emptyExtraColourValues(int n);
// True when some value is neither none nor 0.
bool anyExtraColourSet(std::span<const ExtraColourValue> values);
// True when every value is none; a 0 counts as reported.
bool noExtraColourSet(std::span<const ExtraColourValue> values);

// A favourite palette: the slot key texts ("firstColour" ... "eighthColour"),
// each with a colour or none. Every scene owns its own copies.
using FavouriteColourMap = std::map<std::string, std::optional<Argb>>;

// Live state of one scene. The same record carries the values of a received
// update, where none means "not reported" and is never merged.
struct SceneRuntimeState {
    static constexpr int defaultSpeed = 17;
    static constexpr int defaultDimmer = 100;
    static constexpr Argb defaultColour = 0xFF000000;

    std::optional<SceneState> playState;
    std::optional<int> speed;
    std::optional<int> dimmer;
    std::optional<int> saturation;
    // Device-side priority; 101 or more locks the scene against user actions.
    std::optional<int> priority;
    std::optional<Argb> colour;
    bool modified = false;
    std::optional<bool> isFavourite;
    std::vector<ExtraColourValue> extraColours;
    std::optional<FavouriteColourMap> favouriteWheelColours;
    std::optional<FavouriteColourMap> favouriteTemperatureColours;

    // Stopped, speed 17, dimmer 100, opaque black, n extra colours at 0.
    static SceneRuntimeState withDefaults(int n);

    // Whether this state differs from the defaults for a device with n extra colours.
    bool isModified(int n) const;

    // The modified flag a received update gives a scene whose current state is
    // `scene`, or none when the update carries no level, colour or extra colour.
    static std::optional<bool> isModifiedFor(const SceneRuntimeState& update,
                                             const SceneRuntimeState& scene, int n);

    friend bool operator==(const SceneRuntimeState&, const SceneRuntimeState&) = default;
};

}  // namespace qr
