#include "ui/kit/BandedFill.hpp"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qr {

namespace {

// The engine splits a fill of n rows into (n + 32) / 64 parts and keeps a
// single part on the calling thread.
constexpr int maxSingleThreadRows = 64;

}  // namespace

void fillInBands(QPainter& painter, const QRect& area, const QBrush& brush) {
    const QTransform& transform = painter.deviceTransform();
    const qreal scale = transform.m22();
    const bool wholeRows = transform.type() <= QTransform::TxScale && scale >= 1 &&
                           scale == std::floor(scale) &&
                           transform.dy() == std::floor(transform.dy());
    if (!wholeRows) {
        painter.fillRect(area, brush);
        return;
    }
    const int band = std::max(1, static_cast<int>(maxSingleThreadRows / scale));
    for (int top = area.top(); top <= area.bottom(); top += band) {
        painter.fillRect(
            QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)), brush);
    }
}

}  // namespace qr
