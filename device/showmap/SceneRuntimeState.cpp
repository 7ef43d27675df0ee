/*
 * Implements the favourite palette's lookups and the default and modified tests for scene state.
 * FavouriteColourMap searches its entry vector linearly, so lookups cost one pass and the
 * insertion order survives. withDefaults builds the reference record that isModified and
 * isModifiedFor compare against. The two extra-colour helpers decide whether extra colours count
 * as set or as reported.
 */
#include "device/showmap/SceneRuntimeState.hpp"

#include <algorithm>
#include <stdexcept>

namespace qr {

FavouriteColourMap::const_iterator FavouriteColourMap::find(std::string_view key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [key](const Entry& entry) { return entry.first == key; });
}

// A missing key is appended without a colour and a reference into the vector is returned, so a
// later append can invalidate that reference.
std::optional<Argb>& FavouriteColourMap::operator[](std::string_view key) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    return entries_.emplace_back(std::string(key), std::nullopt).second;
}

const std::optional<Argb>& FavouriteColourMap::at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) {
        throw std::out_of_range("No favourite colour slot " + std::string(key));
    }
    return found->second;
}

// A key already present is refused, so entries added here or through operator[] each appear once.
bool FavouriteColourMap::emplace(std::string key, std::optional<Argb> colour) {
    if (contains(key)) {
        return false;
    }
    entries_.emplace_back(std::move(key), colour);
    return true;
}

// For n = 3 this gives {0, 0}, {1, 0}, {2, 0}; for n of 0 or less the loop never runs and the
// vector is empty.
std::vector<ExtraColourValue> emptyExtraColourValues(int n) {
    std::vector<ExtraColourValue> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(ExtraColourValue{i, 0});
    }
    return out;
}

// A reported 0 counts as unset, so {0, 0} and {1, none} both give false.
bool anyExtraColourSet(std::span<const ExtraColourValue> values) {
    for (const ExtraColourValue& v : values) {
        if (v.value.has_value() && *v.value != 0) {
            return true;
        }
    }
    return false;
}

// Unlike anyExtraColourSet, a reported 0 counts here: {0, 0} gives false here and false there too.
bool noExtraColourSet(std::span<const ExtraColourValue> values) {
    for (const ExtraColourValue& v : values) {
        if (v.value.has_value()) {
            return false;
        }
    }
    return true;
}

// Saturation, priority, favourite flag and palettes stay none, and modified stays false.
SceneRuntimeState SceneRuntimeState::withDefaults(int n) {
    SceneRuntimeState state;
    state.playState = SceneState::stopped;
    state.speed = defaultSpeed;
    state.dimmer = defaultDimmer;
    state.colour = defaultColour;
    state.extraColours = emptyExtraColourValues(n);
    return state;
}

// Only dimmer, speed, colour and extra colours are compared. A none dimmer differs from 100, so a
// state missing it reads as modified. Extra colours of 0 or none count as default.
bool SceneRuntimeState::isModified(int n) const {
    const SceneRuntimeState d = withDefaults(n);
    const bool atDefaults = dimmer == d.dimmer && speed == d.speed && colour == d.colour &&
                            !anyExtraColourSet(extraColours);
    return !atDefaults;
}

std::optional<bool> SceneRuntimeState::isModifiedFor(const SceneRuntimeState& update,
                                                     const SceneRuntimeState& scene, int n) {
    const SceneRuntimeState d = withDefaults(n);
    // Play state, saturation and priority alone do not touch the flag.
    if (!update.dimmer && !update.speed && !update.colour &&
        noExtraColourSet(update.extraColours)) {
        return std::nullopt;
    }
    const bool extrasSet = anyExtraColourSet(update.extraColours);
    // Fires only when all three are present and at defaults, because a none never equals a
    // default. Example: dimmer 100, speed 17, colour 0xFF000000 and all extras 0 give false.
    if (update.dimmer == d.dimmer && update.speed == d.speed && update.colour == d.colour &&
        !extrasSet) {
        return false;
    }
    // A value the update leaves out still counts when the scene already holds a
    // non-default one.
    if (update.dimmer != d.dimmer && (update.dimmer.has_value() || scene.dimmer != d.dimmer)) {
        return true;
    }
    if (update.speed != d.speed && (update.speed.has_value() || scene.speed != d.speed)) {
        return true;
    }
    if (update.colour != d.colour && (update.colour.has_value() || scene.colour != d.colour)) {
        return true;
    }
    return extrasSet;
}

}  // namespace qr
