#pragma once

#include "ui/kit/ColourMath.hpp"
#include "ui/wheels/WheelTabListener.hpp"

namespace qr {

class ColourTab;

// Sends the wheel's colours to the scene and follows the colour the device
// reports, except while the user drags.
class ColourTabListener : public WheelTabListener<ColourTab, FavouritePalette::wheel> {
public:
    using WheelTabListener::WheelTabListener;

    void onScenesChanged() override;
    void sendColour(Argb colour) override;
    // Keeps the current colour in the slot unless it is too dark to lie on
    // the wheel.
    void storeCurrentColour(int slot) override;
    void applyFavourite(Argb colour) override;
};

}  // namespace qr
