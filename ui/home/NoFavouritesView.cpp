/*
 * Paints a block holding an icon glyph above the "No favourites " text. sizeHint gives the block's
 * size, and paintEvent uses it to centre the block vertically in whatever rect the page assigns.
 */
#include "ui/home/NoFavouritesView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"

namespace qr {

NoFavouritesView::NoFavouritesView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize NoFavouritesView::sizeHint() const {
    const QFontMetricsF metrics(theme::appFont(textPixels));
    // The block is as wide as the wider of the glyph and the text, and as tall as the glyph plus
    // one text line.
    const qreal width =
        std::max<qreal>(glyphPixels, metrics.horizontalAdvance(QString::fromLatin1(text)));
    return QSize(static_cast<int>(std::ceil(width)),
                 glyphPixels + static_cast<int>(std::ceil(metrics.height())));
}

void NoFavouritesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::color(colour));
    const QSize block = sizeHint();
    // A block 80 tall in a view 600 tall starts at 260.
    const int top = (height() - block.height()) / 2;
    painter.setFont(theme::iconFont(glyphPixels));
    painter.drawText(QRect(0, top, width(), glyphPixels), Qt::AlignCenter,
                     theme::iconText(theme::Icon::favoriteBorder));
    painter.setFont(theme::appFont(textPixels));
    // The text box starts just under the glyph and fills the rest of the block, with the text at
    // its top.
    painter.drawText(QRect(0, top + glyphPixels, width(), block.height() - glyphPixels),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(text));
}

}  // namespace qr
