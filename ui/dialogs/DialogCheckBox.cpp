#include "ui/dialogs/DialogCheckBox.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <utility>

#include "ui/theme/Theme.hpp"

namespace qr {

DialogCheckBox::DialogCheckBox(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(side, side);
}

void DialogCheckBox::setChecked(bool checked) {
    if (checked != checked_) {
        checked_ = checked;
        update();
    }
}

void DialogCheckBox::setOnToggled(std::function<void(bool)> onToggled) {
    onToggled_ = std::move(onToggled);
}

void DialogCheckBox::tapped() {
    if (onToggled_) {
        auto run = onToggled_;
        run(!checked_);
    }
}

void DialogCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - squareSide) / 2.0, (height() - squareSide) / 2.0, squareSide,
                        squareSide);
    constexpr qreal corner = 2;
    constexpr qreal border = 2;
    if (!checked_) {
        painter.setPen(QPen(theme::color(untickedBorder), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(border / 2, border / 2, -border / 2, -border / 2),
                                corner, corner);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(tickedFill));
    painter.drawRoundedRect(square, corner, corner);
    // The tick, as the toolkit draws it: from the left middle down to the
    // bottom third and up to the top right.
    QPainterPath tick;
    tick.moveTo(square.left() + squareSide * 0.15, square.top() + squareSide * 0.45);
    tick.lineTo(square.left() + squareSide * 0.4, square.top() + squareSide * 0.7);
    tick.lineTo(square.left() + squareSide * 0.85, square.top() + squareSide * 0.25);
    painter.setPen(
        QPen(theme::color(theme::white), border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

}  // namespace qr
