#include "ui/connect/NoNetworkView.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

const QString noNetworkText = QStringLiteral("No network connection");

// Between the glyph and the text.
constexpr int glyphGap = 8;

int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

}  // namespace

NoNetworkView::NoNetworkView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QString NoNetworkView::text() const {
    return noNetworkText;
}

void NoNetworkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::color(theme::muted));
    const QFont glyphFont = theme::iconFont(glyphPixels);
    const QFont textFont = theme::appFont(textPixels);
    const int glyphHeight = lineHeight(glyphFont);
    const int textHeight = lineHeight(textFont);
    const int top = (height() - glyphHeight - glyphGap - textHeight) / 2;
    painter.setFont(glyphFont);
    painter.drawText(QRect(0, top, width(), glyphHeight), Qt::AlignCenter,
                     theme::iconText(theme::Icon::wifiOff));
    painter.setFont(textFont);
    painter.drawText(QRect(0, top + glyphHeight + glyphGap, width(), textHeight), Qt::AlignCenter,
                     noNetworkText);
}

}  // namespace qr
