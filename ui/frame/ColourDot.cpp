#include "ui/frame/ColourDot.hpp"

#include <QPainter>

#include <algorithm>

#include "ui/theme/Theme.hpp"

namespace qr {

ColourDot::ColourDot(const QColor& colour, bool ringed, QWidget* parent)
    : QWidget(parent), colour_(colour), ringed_(ringed) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ColourDot::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void ColourDot::setRinged(bool ringed) {
    if (ringed != ringed_) {
        ringed_ = ringed;
        update();
    }
}

QRectF ColourDot::circle() const {
    const qreal d = std::min(width(), height());
    return QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d);
}

void ColourDot::paintEvent(QPaintEvent*) {
    const QRectF box = circle();
    if (box.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(box);
    if (ringed_) {
        // The ring lies inside the circle, over its fill.
        const qreal width = box.width() * ringShare;
        QPen ring(theme::color(theme::colourDotRing), width);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2.0;
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
}

}  // namespace qr
