#pragma once

#include <optional>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "device/showmap/Zone.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class FavouriteColoursModel;

// Which of a scene's two favourite palettes a tab keeps.
enum class FavouritePalette { wheel, temperature };

// The palette's colours from the scene's stored favourites, slot by slot by
// their keys; a scene without them leaves the model's slots as they are.
void loadFavouriteColours(const ZoneScene& scene, FavouritePalette palette,
                          FavouriteColoursModel& model);

// Keeps one slot of the scene's palette (none empties it): in the scene's
// own map, then in the favourites store, not waited for. Without a connected
// device nothing is kept.
void storeFavouriteColour(ZoneScene& scene, FavouritePalette palette, std::optional<Argb> colour,
                          int slot);

// Sends the scene a colour from one of the colour controls; false, after
// telling the user, when the scene is locked.
bool sendSceneColour(const ZoneScene& scene, SceneControl control, Argb colour);

// What the listeners of the Color and Temp° tabs share: following scene
// changes (except while the user drags) and the scene's favourites of their
// palette. Each tab says what a change, a store and an apply do.
template <typename Tab, FavouritePalette palette>
class WheelTabListener : public ScreenListener<Tab> {
public:
    using ScreenListener<Tab>::ScreenListener;
    using ScreenListener<Tab>::state;

    // Follows scene changes and loads the palette's favourites.
    void start() override {
        this->follow(appServices().notifiers().scenesChanged, [this] { onScenesChanged(); });
        loadFavourites();
    }
    virtual void onScenesChanged() = 0;

    virtual void sendColour(Argb colour) = 0;
    // An empty slot was tapped.
    virtual void storeCurrentColour(int slot) = 0;
    // A filled slot was tapped.
    virtual void applyFavourite(Argb colour) = 0;

    void loadFavourites() {
        if (Tab* tab = state()) {
            loadFavouriteColours(tab->scene(), palette, tab->paletteModel());
        }
    }
    void storeFavourite(std::optional<Argb> colour, int slot) {
        if (Tab* tab = state()) {
            storeFavouriteColour(tab->liveScene().edit(), palette, colour, slot);
        }
    }

    // False while a drag runs: reports from the device then leave the wheel
    // where the finger is.
    bool following() const { return follow_; }
    void setFollowing(bool follow) { follow_ = follow; }

private:
    bool follow_ = true;
};

}  // namespace qr
