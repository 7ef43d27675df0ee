#include "ui/scene/SliderTrackPainter.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/ColourMath.hpp"
#include "ui/scene/SliderMarkerPainter.hpp"

namespace qr {

void SliderTrackPainter::paint(QPainter& painter, QSizeF size) const {
    // Until the picture exists the track is an empty box: a marker or a fill
    // on nothing would show a value over a track that is not there yet.
    if (picture == nullptr || picture->isNull()) {
        return;
    }
    // The whole picture into the whole canvas: a resized track keeps its
    // picture, drawn to the new size.
    painter.drawImage(QRectF(QPointF(0, 0), size), *picture);
    if (type == VerticalSliderType::fractional) {
        painter.fillRect(QRectF(0, markerPosition, size.width(), size.height() - markerPosition),
                         accentColour);
    }
    const double thickness = markerRatio * size.height();
    SliderMarkerPainter{markerPosition - thickness / 2, thickness, markerColour}.paint(painter,
                                                                                       size);
}

QImage paintSliderTrackPicture(VerticalSliderType type, QSizeF size, const QColor& trackColour,
                               double pixelRatio) {
    const int width = std::max(1, static_cast<int>(std::lround(size.width() * pixelRatio)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height() * pixelRatio)));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    if (type == VerticalSliderType::fractional) {
        picture.fill(trackColour);
        return picture;
    }
    const double hue = argbToHsv(trackColour.rgba()).hue;
    for (int row = 0; row < height; ++row) {
        const double along = static_cast<double>(row) / height;
        const Argb colour = type == VerticalSliderType::hue
                                ? hsvToArgb(360.0 - 360.0 * along, 1.0, 1.0)
                                : hsvToArgb(hue, along, 1.0);
        // Opaque colours: premultiplied is the colour itself.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        std::fill(line, line + width, static_cast<QRgb>(colour));
    }
    return picture;
}

}  // namespace qr
