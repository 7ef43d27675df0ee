/*
 * Paints a tappable accent-coloured disc with a white add glyph centred on it, and asks for a
 * fixed 56-pixel square through its size hints.
 */
#include "ui/connect/AddDeviceButton.hpp"

#include <QPainter>

#include <algorithm>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

AddDeviceButton::AddDeviceButton(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize AddDeviceButton::sizeHint() const {
    return QSize(diameter, diameter);
}

void AddDeviceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The disc takes the shorter side and is centred. For example, an 80 by 56 widget gets a
    // 56-pixel circle starting at x 12.
    const qreal side = std::min(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::accent));
    painter.drawEllipse(circle);
    painter.setFont(theme::iconFont(glyphPixels));
    painter.setPen(theme::color(theme::white));
    painter.drawText(circle, Qt::AlignCenter, theme::iconText(theme::Icon::add));
}

}  // namespace qr
