/*
 * Reads and writes a scene's favourite palettes and sends colours to the scene for both wheel
 * tabs. mapOf picks the wheel or temperature map from the scene state. Loading copies that map
 * slot by slot into the palette model. Storing updates the same map and then the favourites store.
 * Sending reports whether the scene took the colour.
 */
#include "ui/wheels/WheelTabListener.hpp"

#include "core/favourites/ColourOrder.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"

namespace qr {

namespace {

// The scene's map of the palette (const or not, as the state).
template <typename State>
auto& mapOf(State& state, FavouritePalette palette) {
    // Any palette other than wheel picks the temperature map.
    return palette == FavouritePalette::wheel ? state.favouriteWheelColours
                                              : state.favouriteTemperatureColours;
}

}  // namespace

void loadFavouriteColours(const ZoneScene& scene, FavouritePalette palette,
                          FavouriteColoursModel& model) {
    if (!scene.state) {
        return;
    }
    const std::optional<FavouriteColourMap>& map = mapOf(*scene.state, palette);
    if (!map) {
        return;
    }
    // By key: a slot shows what its own key holds, whatever order the map
    // was built in, so that storing under the same key replaces what shows.
    for (const ColourOrder slot : ColourOrder::values()) {
        const auto entry = map->find(slot.key());
        const std::optional<Argb> colour =
            entry != map->end() ? entry->second : std::optional<Argb>();
        model.colours[static_cast<std::size_t>(slot.ordinal())] =
            colour.value_or(theme::paletteEmptySlot);
    }
}

void storeFavouriteColour(ZoneScene& scene, FavouritePalette palette, std::optional<Argb> colour,
                          int slot) {
    AppServices& services = appServices();
    const DevicePtr& device = services.agent().device();
    // A slot outside ColourOrder's range is dropped as well, and the scene's map is left untouched
    // too.
    if (!device || slot < 0 || static_cast<std::size_t>(slot) >= ColourOrder::count()) {
        return;
    }
    const ColourOrder order = ColourOrder::values()[static_cast<std::size_t>(slot)];
    if (scene.state) {
        // A scene without this map is not given one, but the favourites store below still gets the
        // colour.
        if (std::optional<FavouriteColourMap>& map = mapOf(*scene.state, palette)) {
            (*map)[order.key()] = colour;
        }
    }
    FavouritesWriter& favourites = services.favourites();
    // The device serial and the scene and zone indexes say which stored palette slot is written.
    if (palette == FavouritePalette::wheel) {
        favourites.setWheelColour(order, colour, device->serial(), scene.sceneIndex,
                                  scene.zoneIndex);
    } else {
        favourites.setTemperatureColour(order, colour, device->serial(), scene.sceneIndex,
                                        scene.zoneIndex);
    }
}

bool sendSceneColour(const ZoneScene& scene, SceneControl control, Argb colour) {
    AppServices& services = appServices();
    // Any result other than sent counts as false.
    return sendSceneControl(services.agent(), services.notifiers(), scene, control, colour) ==
           SceneSendResult::sent;
}

}  // namespace qr
