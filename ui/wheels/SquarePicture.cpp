/*
 * Caches the square picture that a subclass renders and draws it at whole-pixel offsets. It
 * renders again only when the square's size in device pixels changes.
 */
#include "ui/wheels/SquarePicture.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qr {

SquarePicture::SquarePicture(QWidget* parent, double largest) : QWidget(parent), largest_(largest) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QRectF SquarePicture::square() const {
    // For a 301 by 200 widget with largest 500, the square is 200 wide and sits at (50, 0).
    const int side = static_cast<int>(std::floor(
        std::min({static_cast<double>(width()), static_cast<double>(height()), largest_})));
    // Whole pixels, so the kept pixmap is drawn without resampling.
    return {static_cast<double>((width() - side) / 2), static_cast<double>((height() - side) / 2),
            static_cast<double>(side), static_cast<double>(side)};
}

void SquarePicture::paintEvent(QPaintEvent*) {
    const QRectF box = square();
    if (box.isEmpty()) {
        return;
    }
    const double ratio = devicePixelRatioF();
    const int pixels = static_cast<int>(std::lround(box.width() * ratio));
    // Only a new pixel size or a missing pixmap triggers render, and renders_ counts each one.
    if (pixels != drawnPixels_ || drawn_.isNull()) {
        drawn_ = QPixmap::fromImage(render(pixels));
        // With the ratio set, the pixmap is drawn at the square's logical size.
        drawn_.setDevicePixelRatio(ratio);
        drawnPixels_ = pixels;
        ++renders_;
    }
    QPainter painter(this);
    painter.drawPixmap(box.topLeft(), drawn_);
}

}  // namespace qr
