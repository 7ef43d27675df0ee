#include "ui/scene/VerticalSliderTrack.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

#include "ui/scene/SliderTrackPainter.hpp"

namespace qr {

VerticalSlider::Track::Track(VerticalSlider& slider) : QWidget(&slider), slider_(slider) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void VerticalSlider::Track::paintEvent(QPaintEvent* event) {
    const Options& options = slider_.options_;
    const QSizeF size(options.width, slider_.trackHeight());
    const QImage& picture = slider_.trackImage_;
    const double ratio = devicePixelRatioF();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At its own size the picture is copied row for row; only a picture
    // kept through a resize needs smoothing.
    const QSize ownSize(static_cast<int>(std::lround(size.width() * ratio)),
                        static_cast<int>(std::lround(size.height() * ratio)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != ownSize);
    QPainterPath outline;
    const double radius = 0.17 * options.width;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    const SliderTrackPainter track{picture.isNull() ? nullptr : &picture,
                                   options.type,
                                   slider_.markerPosition(),
                                   options.accentColour,
                                   options.markerColour,
                                   options.markerRatio};
    // Only the two ends of the outline are round. Between them a plain
    // rectangle clips the same pixels, and under it the picture is copied
    // instead of being blended through the outline's coverage, which
    // costs several times more. The zones meet on whole device pixels.
    const double capTop = std::ceil(radius * ratio) / ratio;
    const double capBottom = std::floor((size.height() - radius) * ratio) / ratio;
    struct Zone {
        QRectF area;
        bool round;
    };
    std::vector<Zone> zones;
    if (capBottom > capTop) {
        zones = {{QRectF(0, 0, width(), capTop), true},
                 {QRectF(0, capTop, width(), capBottom - capTop), false},
                 {QRectF(0, capBottom, width(), height() - capBottom), true}};
    } else {
        zones = {{QRectF(rect()), true}};
    }
    for (const Zone& zone : zones) {
        if (!event->region().intersects(zone.area.toAlignedRect())) {
            continue;
        }
        painter.save();
        painter.setClipRect(zone.area);
        if (zone.round) {
            painter.setClipPath(outline, Qt::IntersectClip);
        }
        track.paint(painter, size);
        painter.restore();
    }
}

}  // namespace qr
