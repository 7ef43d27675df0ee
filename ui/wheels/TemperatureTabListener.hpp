#pragma once

#include "ui/kit/ColourMath.hpp"
#include "ui/wheels/WheelTabListener.hpp"

namespace qr {

class TemperatureTab;

// Sends the ring's shades to the scene and, except while the user drags,
// turns the ring to a reported colour that is a shade of white it shows.
class TemperatureTabListener
    : public WheelTabListener<TemperatureTab, FavouritePalette::temperature> {
public:
    using WheelTabListener::WheelTabListener;

    void onScenesChanged() override;
    // Turns the thumb to the shade nearest `colour`; a colour far from
    // every shade of the ring leaves it where it is.
    void moveWheelToColour(Argb colour);
    void sendColour(Argb colour) override;
    // Keeps the shade under the thumb in the slot, white too.
    void storeCurrentColour(int slot) override;
    void applyFavourite(Argb colour) override;
};

}  // namespace qr
