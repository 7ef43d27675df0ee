/*
 * Draws a tap control as nothing but its text, in the given colour and centred in its rect, using
 * the font with underline switched on. The size hint is the text's advance by the font's height,
 * each rounded up, so the widget is exactly as large as its label.
 */
#include "ui/settings/UnderlinedTextButton.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qr {

UnderlinedTextButton::UnderlinedTextButton(const QString& text, const QFont& font,
                                           const QColor& colour, QWidget* parent)
    : TapControl(parent), text_(text), colour_(colour) {
    // Only the text is painted, so whatever lies behind the widget shows through around the
    // glyphs.
    setAttribute(Qt::WA_TranslucentBackground);
    QFont underlined = font;
    underlined.setUnderline(true);
    setFont(underlined);
}

QSize UnderlinedTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps the whole label inside the widget: an advance of 41.2 px gives a width of
    // 42.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void UnderlinedTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(colour_);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace qr
