#include "core/favourites/ColourOrder.hpp"

#include <limits>
#include <string>

namespace qr {

FavouriteColourMap emptyFavouriteColours() {
    FavouriteColourMap map;
    for (const ColourOrder& slot : ColourOrder::values()) {
        map.emplace(std::string(slot.key()), std::nullopt);
    }
    return map;
}

std::optional<Argb> colourFromStoredValue(std::optional<std::int64_t> stored) {
    if (!stored || *stored < 0 || *stored > std::numeric_limits<Argb>::max()) {
        return std::nullopt;
    }
    return static_cast<Argb>(*stored);
}

std::optional<std::int64_t> storedValueFromColour(std::optional<Argb> colour) {
    if (!colour) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*colour);
}

}  // namespace qr
