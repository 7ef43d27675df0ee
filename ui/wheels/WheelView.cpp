/*
 * Assembles a wheel. The gesture area, on the box inside the margin, holds the picture. The thumb
 * layer covers the whole widget so a thumb on the rim can reach into the margin. Drag start and
 * end pass straight on, while changes reach onChange only through reportChange.
 */
#include "ui/wheels/WheelView.hpp"

#include <QResizeEvent>

#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/ColourWheelThumbLayer.hpp"
#include "ui/wheels/SquarePicture.hpp"

namespace qr {

WheelView::WheelView(SquarePicture* picture, QWidget* parent)
    : QWidget(parent),
      area_(new ColourWheelGestureArea(this)),
      picture_(picture),
      thumb_(new ColourWheelThumbLayer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    area_->setContent(picture_);
    // Keeps the thumb drawn above the gesture area and its picture.
    thumb_->raise();
    // The callbacks may be empty and are checked when they fire, so a wheel can be wired after it
    // is built.
    area_->onStart = [this] {
        if (onStart) {
            onStart();
        }
    };
    area_->onEnd = [this] {
        if (onEnd) {
            onEnd();
        }
    };
}

void WheelView::reportChange(Argb colour) {
    if (onChange) {
        onChange(colour);
    }
}

// Inverse of geometryFor: a 460-wide widget gives a 400 box at (30, 30).
QRect WheelView::box() const {
    return rect().adjusted(thumbMargin, thumbMargin, -thumbMargin, -thumbMargin);
}

// A 400 box at (475, 122) becomes a 460 widget at (445, 92).
QRect WheelView::geometryFor(const QRect& box) {
    return box.adjusted(-thumbMargin, -thumbMargin, thumbMargin, thumbMargin);
}

void WheelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    area_->setGeometry(box());
    thumb_->setGeometry(rect());
    thumb_->setBox(box());
}

}  // namespace qr
