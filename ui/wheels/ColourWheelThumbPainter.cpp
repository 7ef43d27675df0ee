/*
 * Draws concentric discs, and reports the rectangle they cover so the owner can limit its
 * repaints.
 */
#include "ui/wheels/ColourWheelThumbPainter.hpp"

#include <QPainter>

#include <algorithm>

#include "ui/theme/Theme.hpp"

namespace qr {

void ColourWheelThumbPainter::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A radius or colour without a partner at the same index is not drawn.
    const std::size_t count = std::min(radii.size(), colours.size());
    for (std::size_t i = 0; i < count; ++i) {
        painter.setBrush(theme::color(colours[i]));
        painter.drawEllipse(centre, radii[i], radii[i]);
    }
    painter.restore();
}

QRectF ColourWheelThumbPainter::bounds() const {
    double largest = 0.0;
    for (const double r : radii) {
        largest = std::max(largest, r);
    }
    // A disc of radius 15 at (100, 80) gives the rectangle 84, 64, 32 by 32. With no radii the
    // rectangle is still 2 by 2.
    largest += 1.0;
    return {centre.x() - largest, centre.y() - largest, 2 * largest, 2 * largest};
}

}  // namespace qr
