#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/protocol/ProtocolValues.hpp"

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
// each with a colour or none, looked up by key like a map. The entries keep
// the order they were added in, which is slot order for every palette built
// from emptyFavouriteColours: the palette on screen fills its slots in this
// order, so a sorted map would put "eighthColour" first. Two palettes are
// equal only with the same entries in the same order. Every scene owns its
// own copies.
class FavouriteColourMap {
public:
    using Entry = std::pair<std::string, std::optional<Argb>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // The colour of key; a key not yet present is added last, without colour.
    std::optional<Argb>& operator[](std::string_view key);
    // Throws std::out_of_range for a key that is not present.
    const std::optional<Argb>& at(std::string_view key) const;
    // Adds key last unless present; true when it was added.
    bool emplace(std::string key, std::optional<Argb> colour);
    bool contains(std::string_view key) const { return find(key) != end(); }
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
    const_iterator find(std::string_view key) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    friend bool operator==(const FavouriteColourMap&, const FavouriteColourMap&) = default;

private:
    std::vector<Entry> entries_;
};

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
