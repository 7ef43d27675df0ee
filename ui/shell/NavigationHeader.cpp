#include "ui/shell/NavigationHeader.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/controls/ElidedText.hpp"
#include "ui/kit/Picture.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/NavigationMetrics.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

using navigation::headerHeight;
using navigation::iconLeft;
using navigation::iconSize;
using navigation::labelLeft;
using navigation::lineHeight;
using navigation::singleLine;
using navigation::titlePixels;

constexpr int headerRightPadding = 16;

const QString menuIcon = QStringLiteral(":/assets/images/ic_menu.png");

}  // namespace

NavigationHeader::NavigationHeader(QWidget* parent)
    : TapControl(parent), title_(singleLine(this, titlePixels, 500)), menu_(readPicture(menuIcon)) {
    title_->setTextColour(theme::color(theme::textPrimary));
}

void NavigationHeader::setTitle(const QString& title) {
    if (title != title_->text()) {
        title_->setText(title);
        updateGeometry();
    }
}

QString NavigationHeader::title() const {
    return title_->text();
}

void NavigationHeader::setShownTurns(double turns) {
    shownTurns_ = turns;
    update(menuRect().adjusted(-4, -4, 4, 4));
}

QRect NavigationHeader::menuRect() const {
    const int left = iconLeft + (iconSize - NavigationFrame::menuIconWidth) / 2;
    return QRect(left, (height() - NavigationFrame::menuIconWidth) / 2,
                 NavigationFrame::menuIconWidth, NavigationFrame::menuIconWidth);
}

QSize NavigationHeader::sizeHint() const {
    const qreal titleWidth = QFontMetricsF(title_->font()).horizontalAdvance(title_->text());
    return QSize(labelLeft + static_cast<int>(std::ceil(titleWidth)) + headerRightPadding,
                 headerHeight);
}

void NavigationHeader::paintEvent(QPaintEvent*) {
    if (menu_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = menuRect();
    painter.translate(box.center());
    painter.rotate(shownTurns_ * 360.0);
    const qreal half = NavigationFrame::menuIconWidth / 2.0;
    painter.drawImage(QRectF(-half, -half, 2 * half, 2 * half), menu_);
}

void NavigationHeader::resizeEvent(QResizeEvent*) {
    const int line = lineHeight(*title_);
    title_->setGeometry(labelLeft, (height() - line) / 2, std::max(0, width() - labelLeft), line);
}

}  // namespace qr
