#include "ui/controls/GlyphButton.hpp"

#include <QPainter>

#include <cmath>

#include "ui/theme/Fonts.hpp"

namespace qr {

GlyphButton::GlyphButton(theme::Icon icon, qreal pixels, const QColor& colour, QWidget* parent)
    : TapControl(parent), icon_(icon), pixels_(pixels), colour_(colour) {}

void GlyphButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void GlyphButton::setMirroredForRightToLeft(bool mirrored) {
    mirrored_ = mirrored;
    update();
}

QSize GlyphButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(pixels_));
    return QSize(side, side).grownBy(contentsMargins());
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect box = contentsRect();
    if (mirrored_ && layoutDirection() == Qt::RightToLeft) {
        painter.translate(box.left() * 2 + box.width(), 0);
        painter.scale(-1, 1);
    }
    painter.setFont(theme::iconFont(pixels_));
    painter.setPen(colour_);
    painter.drawText(box, Qt::AlignCenter, theme::iconText(icon_));
}

}  // namespace qr
