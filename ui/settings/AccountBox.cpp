#include "ui/settings/AccountBox.hpp"

#include <QPainter>
#include <QPen>

#include "ui/theme/Theme.hpp"

namespace qr {

AccountBox::AccountBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maxWidth);
}

QSize AccountBox::sizeHint() const {
    return QSize(maxWidth,
                 hasHeightForWidth() ? heightForWidth(maxWidth) : QWidget::sizeHint().height());
}

void AccountBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::color(theme::accent), border);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke lies inside the box.
    const qreal inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                            cornerRadius - inset, cornerRadius - inset);
}

}  // namespace qr
