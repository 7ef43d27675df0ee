#pragma once

#include <optional>

#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/WheelTab.hpp"

namespace qr {

class ColourTab;

// Sends the wheel's colours to the scene and follows the colour the device
// reports, except while the user drags.
class ColourTabListener : public ScreenListener<ColourTab> {
public:
    using ScreenListener::ScreenListener;

    // Follows scene changes and loads the wheel favourites.
    void start() override;
    void onScenesChanged();

    void sendColour(Argb colour);
    void loadFavourites();
    // An empty slot was tapped: keeps the current colour there unless it is
    // too dark to lie on the wheel.
    void storeCurrentColour(int slot);
    void applyFavourite(Argb colour);
    void storeFavourite(std::optional<Argb> colour, int slot);

    // False while a drag runs: reports from the device then leave the wheel
    // where the finger is.
    bool following() const { return follow_; }
    void setFollowing(bool follow) { follow_ = follow; }

private:
    bool follow_ = true;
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

    ColourWheel& wheel() const { return *wheel_; }
    ColourTabListener& tabListener() const {
        return *static_cast<ColourTabListener*>(listener());
    }

protected:
    void build() override;

private:
    Argb currentColour_;
    ColourWheel* wheel_;
};

}  // namespace qr
