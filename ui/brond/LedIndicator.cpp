#include "ui/brond/LedIndicator.hpp"

#include <QPainter>

#include "ui/theme/Theme.hpp"

namespace qr {

LedIndicator::LedIndicator(const brond::Lamp& lamp, QWidget* parent)
    : QWidget(parent), lamp_(lamp) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LedIndicator::setLit(bool lit) {
    if (lit != lit_) {
        lit_ = lit;
        update();
    }
}

QColor LedIndicator::colour() const {
    return theme::color(lamp_.colour);
}

void LedIndicator::place(const brond::PanelPictureFit& fit) {
    brond::Rect box = lamp_.area.place(fit);
    if (lamp_.shape == brond::Shape::circle) {
        box = brond::circleBounds(box);
    }
    exact_ = QRectF(box.x, box.y, box.width, box.height);
    // The widget covers every pixel the lamp touches; the lamp itself is
    // drawn at its exact place inside.
    setGeometry(exact_.toAlignedRect());
}

void LedIndicator::paintEvent(QPaintEvent*) {
    if (!lit_ || exact_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    const QRectF shape = exact_.translated(-QPointF(pos()));
    if (lamp_.shape == brond::Shape::circle) {
        painter.drawEllipse(shape);
    } else {
        painter.drawRoundedRect(shape, lamp_.cornerRadius, lamp_.cornerRadius);
    }
}

}  // namespace qr
