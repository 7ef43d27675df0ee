#pragma once

#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/WheelTab.hpp"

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

// The "Color" tab of the scene panel: the colour wheel and the wheel's
// favourite palette. Made once by the panel and kept while it is open.
class ColourTab : public WheelTab {
    Q_OBJECT

public:
    explicit ColourTab(ZoneScene scene, QWidget* parent = nullptr);
    // The palette's long press runs on `scheduler`.
    ColourTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent = nullptr);
    ~ColourTab() override;

    Argb currentColour() const { return currentColour_; }
    void setCurrentColour(Argb colour);

    ColourWheel& wheel() const { return *colourWheel_; }
    ColourTabListener& tabListener() const {
        return *static_cast<ColourTabListener*>(listener());
    }

protected:
    void build() override;

private:
    Argb currentColour_;
    ColourWheel* colourWheel_;
};

}  // namespace qr
