/*
 * Draws a rounded box with "RESET" centred in it. The box's width comes from the label's advance
 * in the button's own font plus padding on each side, and its height is fixed.
 */
#include "ui/home/ResetButton.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <cmath>

#include "ui/theme/Fonts.hpp"

namespace qr {

ResetButton::ResetButton(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(theme::appFont(labelPixels, labelWeight));
}

QSize ResetButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A label advance of 44.5 plus 20 padding gives 64.5, which is rounded up to 65.
    const qreal width = metrics.horizontalAdvance(QString::fromLatin1(label)) + 2 * padding;
    return QSize(static_cast<int>(std::ceil(width)), boxHeight);
}

void ResetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(boxColour));
    // The box fills the whole widget, so the widget's size is the box's size.
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setPen(theme::color(labelColour));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(label));
}

}  // namespace qr
