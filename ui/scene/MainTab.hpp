#pragma once

#include <QWidget>

#include "device/showmap/SceneRuntimeState.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

class MainTab;
class VerticalSlider;

// The colour the Hue and Sat sliders make, on its icon: a disc between two
// posts that stand over the two tracks.
class CurrentColourIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconWidth = 160;
    static constexpr int iconHeight = 20;
    // Room above the icon's box for the disc, which reaches over its top.
    static constexpr int discRoom = 10;

    explicit CurrentColourIcon(QWidget* parent = nullptr);

    Argb colour() const { return colour_; }
    void setColour(Argb colour);
    // Places the icon's own box (not its room above) at `topLeft` of the parent.
    void placeBox(QPoint topLeft);
    QRect box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Argb colour_ = 0xFF000000;
};

// A dark colour's saturation is not trusted: its position is the middle.
// Otherwise 1 - saturation, since the Sat slider has white at its top.
double saturationSliderPosition(Argb colour);

// Follows the scene's reported dimmer and colour into the sliders, except
// the ones being dragged, and sends what the user drags.
class MainTabListener : public ScreenListener<MainTab> {
public:
    using ScreenListener::ScreenListener;

    void start() override;
    void onScenesChanged();

    // The commands of the three sliders, each after the lock test.
    void sendDimmer(double position);
    // A new hue goes out as the colour of the Sat slider's present position.
    void setHue(double hue);
    void sendSaturation(double position);
    // A reported colour onto the Hue slider and the icon, without sending.
    void showColour(Argb colour);

    bool followDimmer = true;
    bool followHue = true;
    bool followSaturation = true;
};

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
