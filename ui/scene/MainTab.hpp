#pragma once

#include <QWidget>

#include "ui/kit/ColourMath.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

class CurrentColourIcon;
class MainTabListener;
class VerticalSlider;

// The scene panel's first tab: Dimmer and, for devices with colour, Hue and
// Sat with the colour icon.
class MainTab : public PageState {
    Q_OBJECT

public:
    MainTab(ZoneScene scene, bool hideHueAndSaturation, QWidget* parent = nullptr);
    ~MainTab() override;

    const ZoneScene& scene() const { return scene_.get(); }
    bool hideHueAndSaturation() const { return hideHueAndSaturation_; }

    VerticalSlider& dimmerSlider() const { return *dimmer_; }
    // Null when hidden.
    VerticalSlider* hueSlider() const { return hue_; }
    VerticalSlider* saturationSlider() const { return saturation_; }
    CurrentColourIcon* colourIcon() const { return icon_; }
    QWidget& sliderRow() const { return *row_; }
    MainTabListener& tabListener() const;

    // The colour the Hue and Sat sliders work on; a new one repaints the Sat
    // track in its hue.
    Argb currentColour() const { return currentColour_; }
    void setCurrentColour(Argb colour);
    void setIconColour(Argb colour);

    // The scene's values into the sliders, once after the first frame.
    void loadSceneValues();

    // The top of the dimmer range the sliders work in.
    static int dimmerRange();

protected:
    void start() override;
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRow();
    // The current colour onto the Sat track.
    void showCurrentColour();

    LiveScene scene_;
    const bool hideHueAndSaturation_;
    Argb currentColour_;
    QWidget* row_;
    VerticalSlider* dimmer_;
    VerticalSlider* hue_ = nullptr;
    VerticalSlider* saturation_ = nullptr;
    CurrentColourIcon* icon_ = nullptr;
};

}  // namespace qr
