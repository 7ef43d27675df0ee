/*
 * Paints the vertical slider's parts. The track draws a stored picture scaled to the canvas; for
 * fractional sliders it adds an accent fill below the marker, then draws the marker bar.
 * paintSliderTrackPicture makes that picture at device resolution: a flat colour for fractional
 * sliders, and a per-row gradient of hue or of saturation otherwise. ColourIconPainter draws a
 * small frame with a colour disc at its top.
 */
#include "ui/scene/SliderPainters.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

void SliderMarkerPainter::paint(QPainter& painter, QSizeF size) const {
    painter.fillRect(QRectF(0, top, size.width(), thickness), colour);
}

void SliderTrackPainter::paint(QPainter& painter, QSizeF size) const {
    // Until the picture exists the track is an empty box: a marker or a fill
    // on nothing would show a value over a track that is not there yet.
    if (picture == nullptr || picture->isNull()) {
        return;
    }
    // The whole picture into the whole canvas: a resized track keeps its
    // picture, drawn to the new size.
    painter.drawImage(QRectF(QPointF(0, 0), size), *picture);
    // For fractional sliders the accent fills from the marker down to the bottom, so a marker at 0
    // fills the whole track.
    if (type == VerticalSliderType::fractional) {
        painter.fillRect(QRectF(0, markerPosition, size.width(), size.height() - markerPosition),
                         accentColour);
    }
    // The marker's thickness is markerRatio of the track's height, and the bar is centred on
    // markerPosition.
    const double thickness = markerRatio * size.height();
    SliderMarkerPainter{markerPosition - thickness / 2, thickness, markerColour}.paint(painter,
                                                                                       size);
}

QImage paintSliderTrackPicture(VerticalSliderType type, QSizeF size, const QColor& trackColour,
                               double pixelRatio) {
    // Each side is at least one pixel, so a zero size still gives a usable image; 60 by 490 at
    // pixel ratio 2 gives 120 by 980.
    const int width = std::max(1, static_cast<int>(std::lround(size.width() * pixelRatio)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height() * pixelRatio)));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // With the pixel ratio set, the image's logical size matches size, and drawImage maps it back
    // without blurring.
    picture.setDevicePixelRatio(pixelRatio);
    if (type == VerticalSliderType::fractional) {
        picture.fill(trackColour);
        return picture;
    }
    // The saturation gradient keeps the track colour's hue; this value is unused for hue sliders.
    const double hue = argbToHsv(trackColour.rgba()).hue;
    for (int row = 0; row < height; ++row) {
        // along runs from 0 on the top row to just below 1 on the bottom row.
        const double along = static_cast<double>(row) / height;
        // A hue slider runs from hue 360 at the top down towards 0 at the bottom. Any other type
        // runs from saturation 0 (white at full value) at the top to nearly full saturation at the
        // bottom.
        const Argb colour = type == VerticalSliderType::hue
                                ? hsvToArgb(360.0 - 360.0 * along, 1.0, 1.0)
                                : hsvToArgb(hue, along, 1.0);
        // Opaque colours: premultiplied is the colour itself.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        std::fill(line, line + width, static_cast<QRgb>(colour));
    }
    return picture;
}

void ColourIconPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    // save and restore keep this icon's pen, brush and antialiasing from reaching the caller's
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::colourIconFrame), 2));
    // Two posts at 20% and 80% of the width run from 10% of the height to the bottom and are
    // joined by a top bar.
    painter.drawLine(QPointF(0.2 * w, 0.1 * h), QPointF(0.2 * w, h));
    painter.drawLine(QPointF(0.8 * w, 0.1 * h), QPointF(0.8 * w, h));
    painter.drawLine(QPointF(0.2 * w, 0.1 * h), QPointF(0.8 * w, 0.1 * h));
    const QPointF centre(0.5 * w, 0.1 * h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::colourIconDisc));
    // At the top centre, a 10-radius disc in the theme's disc colour is covered by an 8-radius
    // disc in discColour. A 2-pixel ring is then drawn over the outer edge.
    painter.drawEllipse(centre, 10.0, 10.0);
    painter.setBrush(discColour);
    painter.drawEllipse(centre, 8.0, 8.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::color(theme::colourIconFrame), 2));
    painter.drawEllipse(centre, 10.0, 10.0);
    painter.restore();
}

}  // namespace qr
