#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

#include "ui/scene/VerticalSliderType.hpp"

class QPainter;

namespace qr {

// The track of a vertical slider on a canvas of `size`: the track picture
// stretched over all of it, for a fractional slider the part below the marker
// filled in the accent colour, and the marker bar centred on `markerPosition`.
// Made anew for every paint; the picture is the slider's, painted once.
struct SliderTrackPainter {
    // Null until the slider has painted its picture: nothing at all is drawn
    // then.
    const QImage* picture = nullptr;
    VerticalSliderType type = VerticalSliderType::fractional;
    double markerPosition = 0;
    QColor accentColour;
    QColor markerColour;
    double markerRatio = 0.013;

    void paint(QPainter& painter, QSizeF size) const;
};

// The track picture of a slider: `size` logical pixels at `pixelRatio`, one
// line per device pixel row. Fractional: one rectangle in `trackColour`.
// Hue: HSV(360 - 360 x row / height, 1, 1), red at both ends. Saturation:
// HSV(hue of `trackColour`, row / height, 1), white at the top.
QImage paintSliderTrackPicture(VerticalSliderType type, QSizeF size, const QColor& trackColour,
                               double pixelRatio);

}  // namespace qr
