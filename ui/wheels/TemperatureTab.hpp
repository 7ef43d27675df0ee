#pragma once

#include <QPointer>

#include "ui/wheels/TemperatureWheel.hpp"
#include "ui/wheels/WheelTab.hpp"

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

// The "Temp°" tab of the scene panel: the temperature ring and its own
// favourite palette. Made once by the panel and kept while it is open.
class TemperatureTab : public WheelTab {
    Q_OBJECT

public:
    explicit TemperatureTab(ZoneScene scene, QWidget* parent = nullptr);
    // The palette's long press runs on `scheduler`.
    TemperatureTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent = nullptr);
    ~TemperatureTab() override;

    // The ring, while it exists.
    TemperatureWheel* wheel() const { return wheelKey_.data(); }
    TemperatureTabListener& tabListener() const {
        return *static_cast<TemperatureTabListener*>(listener());
    }

protected:
    void build() override;

private:
    QPointer<TemperatureWheel> wheelKey_;
};

}  // namespace qr
