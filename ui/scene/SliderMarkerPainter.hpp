#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace qr {

// The track's marker: a full-width bar `thickness` high from `top`.
struct SliderMarkerPainter {
    double top = 0;
    double thickness = 0;
    QColor colour;

    void paint(QPainter& painter, QSizeF size) const;
};

}  // namespace qr
