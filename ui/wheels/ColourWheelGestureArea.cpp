/*
 * Turns drags anywhere on the widget into polar positions measured against the layout that state_
 * keeps for the current size. A recogniser built for free drags forwards start, move, end and
 * cancel to the private handlers, which report through onStart, onChange and onEnd. Those handlers
 * share state_'s last angle and radius, so each move reports its change since the previous report.
 */
#include "ui/wheels/ColourWheelGestureArea.hpp"

#include <QResizeEvent>

#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

ColourWheelGestureArea::ColourWheelGestureArea(QWidget* parent)
    : QWidget(parent),
      gestures_(new GestureRecogniser(*this, GestureRecogniser::Options{.drag = DragKind::free})) {
    setAttribute(Qt::WA_TranslucentBackground);
    gestures_->onDragStart = [this](const DragEvent& drag) { dragStarted(drag.position); };
    gestures_->onDragUpdate = [this](const DragEvent& drag) { dragMoved(drag.position); };
    gestures_->onDragEnd = [this](const DragEvent&) { dragEnded(); };
    // A cancel reports like an end, so listeners get one onEnd either way.
    gestures_->onDragCancel = [this] { dragEnded(); };
}

void ColourWheelGestureArea::setContent(QWidget* content) {
    content_ = content;
    if (content_ == nullptr) {
        return;
    }
    content_->setParent(this);
    // The area takes every touch on what it shows.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    content_->setGeometry(rect());
    content_->show();
}

void ColourWheelGestureArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The polar origin follows the size, so positions after a resize are measured from the new
    // layout.
    state_.layout(width(), height());
    if (content_ != nullptr) {
        content_->setGeometry(rect());
    }
}

void ColourWheelGestureArea::dragStarted(QPointF at) {
    // onStart runs before the first onChange, and that onChange carries zero deltas because there
    // is no earlier report.
    if (onStart) {
        onStart();
    }
    const PolarPosition polar = state_.toPolar(at);
    state_.lastAngle = polar.angle;
    state_.lastRadius = polar.radius;
    if (onChange) {
        onChange(polar.angle, polar.radius, 0.0, 0.0);
    }
}

void ColourWheelGestureArea::dragMoved(QPointF at) {
    const PolarPosition polar = state_.toPolar(at);
    // Both deltas are taken from the stored values before the two lines below overwrite them.
    const double angleDelta = wrapAngleDelta(state_.lastAngle, polar.angle);
    const double radiusDelta = polar.radius - state_.lastRadius;
    state_.lastAngle = polar.angle;
    state_.lastRadius = polar.radius;
    if (onChange) {
        onChange(polar.angle, polar.radius, angleDelta, radiusDelta);
    }
}

void ColourWheelGestureArea::dragEnded() {
    if (onEnd) {
        onEnd();
    }
}

}  // namespace qr
