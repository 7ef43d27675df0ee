#pragma once

#include <QRect>
#include <QSize>

#include <optional>

#include "core/ControlIdentifier.hpp"
#include "device/engine/Scheduler.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"
#include "ui/wheels/FavouriteColours.hpp"

namespace qr {

class WheelView;

// Where a wheel tab puts its wheel and its palette in an area of the page.
struct WheelTabGeometry {
    QRect wheel;
    QRect palette;
};

// The two arrangements of a wheel tab. Tall windows: a centred column of the
// wheel over the palette. Short windows: the palette low on the left, under
// the panel's header, and the wheel beside it. Each part shrinks only when
// the area is too small for it.
WheelTabGeometry wheelTabGeometry(QSize area, LayoutType mode);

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

// Sends the scene a colour from `control`, starting a stopped scene first;
// false, after telling the user, when the scene is locked.
bool sendSceneColour(const ZoneScene& scene, ControlIdentifier control, Argb colour);

// What the Color and Temp° tabs share: the scene they edit, their palette
// and its model, and their layout in the window's layout mode.
class WheelTab : public PageState {
    Q_OBJECT

public:
    ~WheelTab() override;

    const ZoneScene& scene() const { return scene_.get(); }
    LiveScene& liveScene() { return scene_; }
    FavouriteColoursModel& paletteModel() { return paletteModel_; }
    FavouriteColoursPalette& palette() const { return *palette_; }
    WheelView& wheelView() const { return *wheel_; }

protected:
    WheelTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent);
    // The tab's wheel, made by the tab; laid out with the palette.
    void setWheel(WheelView* wheel);
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    LiveScene scene_;
    FavouriteColoursModel paletteModel_;
    FavouriteColoursPalette* palette_;
    WheelView* wheel_ = nullptr;
};

}  // namespace qr
