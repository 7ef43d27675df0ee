#pragma once

#include <optional>

#include "device/base/Scheduler.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"
#include "ui/wheels/FavouriteColoursPalette.hpp"
#include "ui/wheels/WheelView.hpp"

namespace qr {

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
        wheel->onChange =
            guarded([tabListener](Argb colour) { tabListener()->sendColour(colour); });
        wheel->onEnd = guarded([tabListener] { tabListener()->setFollowing(true); });
        palette_->onStore =
            guarded([tabListener](int slot) { tabListener()->storeCurrentColour(slot); });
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
