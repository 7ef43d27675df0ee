/*
 * Draws a WheelView over a scaled copy of the shipped circle picture. A drag's angle and radius
 * become a colour through colourWheelColourAt, which is shown and reported; setColour only shows.
 * The thumb is placed at hue over 360 around and at saturation out, drawn as a ring disc around a
 * disc of the colour.
 */
#include "ui/wheels/ColourWheel.hpp"

#include "ui/kit/Picture.hpp"
#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/ColourWheelThumbLayer.hpp"
#include "ui/wheels/SquarePicture.hpp"

namespace qr {

namespace {

// The shipped wheel picture, read once; every wheel scales its own copy.
const QImage& colourCirclePicture() {
    // Read and converted once per process, on first use.
    static const QImage picture = readPicture(QString::fromLatin1(ColourWheel::picturePath))
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

class ColourCirclePicture final : public SquarePicture {
public:
    explicit ColourCirclePicture(QWidget* parent)
        // Scaled down to fit, never up.
        : SquarePicture(parent, colourCirclePicture().width()) {}

protected:
    QImage render(int pixels) const override {
        return colourCirclePicture().scaled(pixels, pixels, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    }
};

}  // namespace

ColourWheel::ColourWheel(QWidget* parent) : WheelView(new ColourCirclePicture(nullptr), parent) {
    // The last two gesture values are not used.
    gestureArea().onChange = [this](double angle, double radius, double, double) {
        colour_ = colourWheelColourAt(angle, radius);
        showColour();
        // Only drags report, so a colour set from the device is not sent back.
        reportChange(colour_);
    };
    showColour();
}

void ColourWheel::setColour(Argb colour) {
    // An equal colour skips the redraw.
    if (colour != colour_) {
        colour_ = colour;
        showColour();
    }
}

bool ColourWheel::thumbShown() const {
    return argbToHsv(colour_).value >= thumbMinimumValue;
}

void ColourWheel::showColour() {
    thumb().setVisible(thumbShown());
    const HsvColour hsv = argbToHsv(colour_);
    thumb().setDiscs({thumbOuterRatio, thumbInnerRatio},
                     {opaque(thumbRingColour), opaque(colour_)});
    // Hue 180 with saturation 0.5 gives (0.5, 0.5): halfway round and halfway out.
    thumb().setPosition({hsv.hue / 360.0, hsv.saturation});
}

}  // namespace qr
