#pragma once

#include <QWidget>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/WheelView.hpp"

namespace qr {

// The colour wheel: hue around it from red at the top, clockwise, saturation
// outward from white at the centre, at full value. A drag picks the colour
// under the pointer; the thumb shows the wheel's colour unless it is too dark
// to lie on the wheel.
class ColourWheel : public WheelView {
    Q_OBJECT

public:
    static constexpr Argb thumbRingColour = theme::wheelThumbRing;
    static constexpr double thumbOuterRatio = 0.07;
    static constexpr double thumbInnerRatio = 0.055;
    // Below this HSV value the colour shows no thumb.
    static constexpr double thumbMinimumValue = 0.1;
    static constexpr auto picturePath = ":/assets/images/rc_colour_circle.png";

    explicit ColourWheel(QWidget* parent = nullptr);

    Argb colour() const { return colour_; }
    // The colour shown, as the owner's rebuild hands it over.
    void setColour(Argb colour);
    bool thumbShown() const;

private:
    void showColour();

    Argb colour_ = theme::white;
};

}  // namespace qr
