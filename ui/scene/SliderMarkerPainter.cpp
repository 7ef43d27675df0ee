/*
 * Paints the slider's marker as a full-width bar, thickness high from top, filled with colour.
 */
#include "ui/scene/SliderMarkerPainter.hpp"

#include <QPainter>

namespace qr {

void SliderMarkerPainter::paint(QPainter& painter, QSizeF size) const {
    painter.fillRect(QRectF(0, top, size.width(), thickness), colour);
}

}  // namespace qr
