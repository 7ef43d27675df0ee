/*
 * Places the painter's discs over a wheel box. setDiscs, setBox, setPosition and resizes all end
 * in relayout, which turns the radius ratios into pixels from the box's smaller side and moves the
 * centre to the polar position.
 */
#include "ui/wheels/ColourWheelThumbLayer.hpp"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace qr {

ColourWheelThumbLayer::ColourWheelThumbLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ColourWheelThumbLayer::setDiscs(std::vector<double> radiusRatios, std::vector<Argb> colours) {
    radiusRatios_ = std::move(radiusRatios);
    painter_.colours = std::move(colours);
    relayout();
}

void ColourWheelThumbLayer::setBox(const QRect& box) {
    box_ = box;
    relayout();
}

QRect ColourWheelThumbLayer::box() const {
    return box_.value_or(rect());
}

void ColourWheelThumbLayer::setPosition(PolarPosition position) {
    // An unchanged position returns early, so no repaint is queued.
    if (position == position_) {
        return;
    }
    position_ = position;
    relayout();
}

void ColourWheelThumbLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ColourWheelThumbLayer::relayout() {
    // The old bounds are read before the radii and centre change, so the area the thumb leaves is
    // repainted too.
    const QRectF before = painter_.bounds();
    const QRect wheel = box();
    const double side = std::min(wheel.width(), wheel.height());
    painter_.radii.clear();
    for (const double ratio : radiusRatios_) {
        // For a 200 by 150 box and a ratio of 0.1, the radius is 15 pixels.
        painter_.radii.push_back(ratio * side);
    }
    painter_.centre = QPointF(wheel.topLeft()) + thumbCentreIn(QSizeF(wheel.size()), position_);
    update(before.united(painter_.bounds()).toAlignedRect());
}

void ColourWheelThumbLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.paint(painter);
}

}  // namespace qr
