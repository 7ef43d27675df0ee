#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/favourites/ColourOrder.hpp"
#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

// The favourites writes the scene screens make: a scene's favourite flag and
// the slots of its two palettes, keyed by the controller's serial and the
// scene's place. Each completes later on the caller's thread with whether it
// was written.
class FavouritesWriter {
public:
    using WriteDone = std::function<void(bool ok)>;

    virtual ~FavouritesWriter() = default;
    FavouritesWriter(const FavouritesWriter&) = delete;
    FavouritesWriter& operator=(const FavouritesWriter&) = delete;

    virtual void setFavourite(std::int64_t serial, int sceneIndex, int zoneIndex, bool flag,
                              WriteDone done = {}) = 0;
    // None clears the slot. A scene without a row writes nothing.
    virtual void setWheelColour(ColourOrder slot, std::optional<Argb> colour, std::int64_t serial,
                                int sceneIndex, int zoneIndex, WriteDone done = {}) = 0;
    virtual void setTemperatureColour(ColourOrder slot, std::optional<Argb> colour,
                                      std::int64_t serial, int sceneIndex, int zoneIndex,
                                      WriteDone done = {}) = 0;

protected:
    FavouritesWriter() = default;
};

}  // namespace qr
