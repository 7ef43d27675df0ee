#include "ui/controls/IconButton.hpp"

#include <QPainter>

#include <cmath>

#include "ui/kit/Picture.hpp"

namespace qr {

namespace {

QSize ceilSize(QSizeF size) {
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

// `size` centred in `box`, its corner on a device pixel so that the picture
// is not resampled once more when drawn.
QRectF centred(const QRectF& box, QSizeF size, qreal ratio) {
    const QPointF corner(box.left() + (box.width() - size.width()) / 2.0,
                         box.top() + (box.height() - size.height()) / 2.0);
    return QRectF(
        QPointF(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio),
        size);
}

}  // namespace

QImage tintedByAlpha(const QImage& source, const QColor& tint) {
    QImage tinted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), tint);
    return tinted;
}

IconButton::IconButton(QWidget* parent) : TapControl(parent) {}

IconButton::IconButton(const QString& imagePath, QSizeF iconSize, QWidget* parent)
    : TapControl(parent), iconSize_(iconSize) {
    setImagePath(imagePath);
}

void IconButton::setImagePath(const QString& path) {
    // No path is no picture (an empty rail entry), not a file to look for.
    setImage(path.isEmpty() ? QImage() : readPicture(path));
}

void IconButton::setImage(const QImage& image) {
    image_ = image;
    changed();
}

void IconButton::setIconSize(QSizeF size) {
    iconSize_ = size;
    changed();
    updateGeometry();
}

void IconButton::setTint(std::optional<QColor> tint) {
    if (tint != tint_) {
        tint_ = tint;
        changed();
    }
}

void IconButton::changed() {
    drawn_ = QPixmap();
    update();
}

QSize IconButton::sizeHint() const {
    return ceilSize(iconSize_).grownBy(contentsMargins());
}

void IconButton::paintEvent(QPaintEvent*) {
    if (image_.isNull() || iconSize_.isEmpty()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSizeF fitted = QSizeF(image_.size()).scaled(iconSize_, Qt::KeepAspectRatio);
    const QSize pixels = ceilSize(fitted * ratio);
    if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
        QImage scaled = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (tint_) {
            scaled = tintedByAlpha(scaled, *tint_);
        }
        drawn_ = QPixmap::fromImage(scaled);
        drawn_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(centred(contentsRect(), fitted, ratio), drawn_, QRectF(drawn_.rect()));
}

}  // namespace qr
