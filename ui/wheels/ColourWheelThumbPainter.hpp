#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

#include "ui/kit/ColourMath.hpp"

class QPainter;

namespace qr {

// Concentric filled discs about one centre, later ones over earlier ones: a
// large disc in the ring colour and a smaller one in the fill colour make a
// ringed thumb.
struct ColourWheelThumbPainter {
    QPointF centre;
    std::vector<double> radii;
    std::vector<Argb> colours;

    void paint(QPainter& painter) const;
    // What the discs cover, with a pixel for the anti-aliased edge.
    QRectF bounds() const;
};

}  // namespace qr
