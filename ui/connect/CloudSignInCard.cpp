/*
 * A tappable card that fills the width at a fixed height and paints a rounded panel with the
 * sign-in text centred on it, elided to fit inside the padding.
 */
#include "ui/connect/CloudSignInCard.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

const QString signInText = QStringLiteral("Connect to the cloud");

constexpr int cardPadding = 16;

}  // namespace

CloudSignInCard::CloudSignInCard(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The card fills the column width but always stays cardHeight tall.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CloudSignInCard::text() const {
    return signInText;
}

QSize CloudSignInCard::sizeHint() const {
    return QSize(200, cardHeight);
}

QSize CloudSignInCard::minimumSizeHint() const {
    // At this narrowest width the two paddings use up the whole card, so paintEvent has no room
    // for text and elides it away.
    return QSize(cardPadding * 2, cardHeight);
}

void CloudSignInCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, theme::color(theme::panel));
    const QFont font = theme::appFont(textPixels, 600);
    // The text is fitted to the card minus the padding on each side. For example, a 300-wide card
    // leaves 268 for the text.
    const QRectF box = QRectF(rect()).adjusted(cardPadding, 0, -cardPadding, 0);
    painter.setFont(font);
    painter.setPen(theme::color(theme::textSecondary));
    painter.drawText(box, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(signInText, Qt::ElideRight, box.width()));
}

}  // namespace qr
