/*
 * Paints a cloud glyph followed by a text, both in the accent colour, sized from the same font
 * metrics it paints with. setText invalidates geometry and paint only when the text really
 * changes. The glyph and words boxes are mirrored together for right-to-left layouts.
 */
#include "ui/frame/TopBarUsersBadge.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

TopBarUsersBadge::TopBarUsersBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void TopBarUsersBadge::setText(const QString& text) {
    if (text != text_) {
        text_ = text;
        // The width hint depends on the text, so the bar must be told to re-lay it out.
        updateGeometry();
        update();
    }
}

QSize TopBarUsersBadge::sizeHint() const {
    const QFontMetricsF metrics(theme::appFont(textPixels, 500));
    // A 60.4 px wide text gives 24 + 6 + 60.4 = 90.4, rounded up to 91; the height is the taller
    // of the glyph and the font's line.
    const qreal width = glyphPixels + gap + metrics.horizontalAdvance(text_);
    return QSize(static_cast<int>(std::ceil(width)),
                 std::max(glyphPixels, static_cast<int>(std::ceil(metrics.height()))));
}

void TopBarUsersBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::color(theme::accent));
    const QRect glyph(0, (height() - glyphPixels) / 2, glyphPixels, glyphPixels);
    const QRect words(glyphPixels + gap, 0, width() - glyphPixels - gap, height());
    painter.setFont(theme::iconFont(glyphPixels));
    // The glyph box sits at the start edge, centred vertically; the words fill everything after
    // the gap.
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), glyph), Qt::AlignCenter,
                     theme::iconText(theme::Icon::cloudQueue));
    painter.setFont(theme::appFont(textPixels, 500));
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), words),
                     Qt::AlignVCenter | Qt::AlignLeading, text_);
}

}  // namespace qr
