#pragma once

#include <QPointer>

#include <optional>

#include "ui/wheels/TemperatureWheel.hpp"
#include "ui/wheels/WheelTab.hpp"

namespace qr {

class TemperatureTab;

// Sends the ring's shades to the scene and, except while the user drags,
// turns the ring to a reported colour that is a shade of white it shows.
class TemperatureTabListener : public ScreenListener<TemperatureTab> {
public:
    using ScreenListener::ScreenListener;

    // Follows scene changes and loads the temperature favourites.
    void start() override;
    void onScenesChanged();

    // Turns the thumb to the shade nearest `colour`; a colour far from
    // every shade of the ring leaves it where it is.
    void moveWheelToColour(Argb colour);
    void sendColour(Argb colour);
    void loadFavourites();
    // An empty slot was tapped: keeps the shade under the thumb there.
    void storeCurrentColour(int slot);
    void applyFavourite(Argb colour);
    void storeFavourite(std::optional<Argb> colour, int slot);

    bool following() const { return follow_; }
    void setFollowing(bool follow) { follow_ = follow; }

private:
    bool follow_ = true;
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
