#include "ui/scene/ColourIconPainter.hpp"

#include <QPainter>

#include "ui/theme/Theme.hpp"

namespace qr {

void ColourIconPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::colourIconFrame), 2));
    painter.drawLine(QPointF(0.2 * w, 0.1 * h), QPointF(0.2 * w, h));
    painter.drawLine(QPointF(0.8 * w, 0.1 * h), QPointF(0.8 * w, h));
    painter.drawLine(QPointF(0.2 * w, 0.1 * h), QPointF(0.8 * w, 0.1 * h));
    const QPointF centre(0.5 * w, 0.1 * h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::colourIconDisc));
    painter.drawEllipse(centre, 10.0, 10.0);
    painter.setBrush(discColour);
    painter.drawEllipse(centre, 8.0, 8.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::color(theme::colourIconFrame), 2));
    painter.drawEllipse(centre, 10.0, 10.0);
    painter.restore();
}

}  // namespace qr
