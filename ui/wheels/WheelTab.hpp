#pragma once

#include <QRect>
#include <QSize>

#include <optional>

#include "core/AppServices.hpp"
#include "core/ControlIdentifier.hpp"
#include "core/SceneControl.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/FavouriteColours.hpp"

namespace qr {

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
    // The tab's wheel, made by the tab; laid out with the palette. Its drags
    // and the palette's gestures go to the tab's listener, guarded: the
    // wheel and the palette outlive the listener while the page's children
    // are taken down.
    template <typename Listener>
    void setWheel(WheelView* wheel) {
        const auto tabListener = [this] { return static_cast<Listener*>(listener()); };
        wheel->onStart = guarded([tabListener] { tabListener()->setFollowing(false); });
        wheel->onChange = guarded([tabListener](Argb colour) { tabListener()->sendColour(colour); });
        wheel->onEnd = guarded([tabListener] { tabListener()->setFollowing(true); });
        palette_->onStore = guarded([tabListener](int slot) { tabListener()->storeCurrentColour(slot); });
        palette_->onApply =
            guarded([tabListener](Argb colour) { tabListener()->applyFavourite(colour); });
        palette_->onClear =
            guarded([tabListener](int slot) { tabListener()->storeFavourite(std::nullopt, slot); });
        wheel_ = wheel;
        relayout();
    }
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    LiveScene scene_;
    FavouriteColoursModel paletteModel_;
    FavouriteColoursPalette* palette_;
    WheelView* wheel_ = nullptr;
};

}  // namespace qr
