#pragma once

#include "ui/kit/ColourMath.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

class MainTab;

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

}  // namespace qr
