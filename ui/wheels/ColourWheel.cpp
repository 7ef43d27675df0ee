#include "ui/wheels/ColourWheel.hpp"

#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/kit/GestureRecogniser.hpp"
#include "ui/kit/Picture.hpp"

namespace qr {

namespace {

// The shipped wheel picture, read once; every wheel scales its own copy.
const QImage& colourCirclePicture() {
    static const QImage picture =
        readPicture(QString::fromLatin1(ColourWheel::picturePath))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

class ColourCirclePicture final : public SquarePicture {
public:
    explicit ColourCirclePicture(QWidget* parent)
        // Scaled down to fit, never up.
        : SquarePicture(parent, colourCirclePicture().width()) {}

protected:
    QImage render(int pixels) const override {
        return colourCirclePicture().scaled(pixels, pixels, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    }
};

}  // namespace

void ColourWheelThumbPainter::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::size_t count = std::min(radii.size(), colours.size());
    for (std::size_t i = 0; i < count; ++i) {
        painter.setBrush(theme::color(colours[i]));
        painter.drawEllipse(centre, radii[i], radii[i]);
    }
    painter.restore();
}

QRectF ColourWheelThumbPainter::bounds() const {
    double largest = 0.0;
    for (const double r : radii) {
        largest = std::max(largest, r);
    }
    largest += 1.0;
    return {centre.x() - largest, centre.y() - largest, 2 * largest, 2 * largest};
}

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
    const QRectF before = painter_.bounds();
    const QRect wheel = box();
    const double side = std::min(wheel.width(), wheel.height());
    painter_.radii.clear();
    for (const double ratio : radiusRatios_) {
        painter_.radii.push_back(ratio * side);
    }
    painter_.centre = QPointF(wheel.topLeft()) + thumbCentreIn(QSizeF(wheel.size()), position_);
    update(before.united(painter_.bounds()).toAlignedRect());
}

void ColourWheelThumbLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.paint(painter);
}

ColourWheelGestureArea::ColourWheelGestureArea(QWidget* parent)
    : QWidget(parent),
      gestures_(new GestureRecogniser(*this, GestureRecogniser::Options{.drag = DragKind::free})) {
    setAttribute(Qt::WA_TranslucentBackground);
    gestures_->onDragStart = [this](const DragEvent& drag) { dragStarted(drag.position); };
    gestures_->onDragUpdate = [this](const DragEvent& drag) { dragMoved(drag.position); };
    gestures_->onDragEnd = [this](const DragEvent&) { dragEnded(); };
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
    state_.layout(width(), height());
    if (content_ != nullptr) {
        content_->setGeometry(rect());
    }
}

void ColourWheelGestureArea::dragStarted(QPointF at) {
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

SquarePicture::SquarePicture(QWidget* parent, double largest)
    : QWidget(parent), largest_(largest) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QRectF SquarePicture::square() const {
    const int side = static_cast<int>(
        std::floor(std::min({static_cast<double>(width()), static_cast<double>(height()),
                             largest_})));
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
    if (pixels != drawnPixels_ || drawn_.isNull()) {
        drawn_ = QPixmap::fromImage(render(pixels));
        drawn_.setDevicePixelRatio(ratio);
        drawnPixels_ = pixels;
        ++renders_;
    }
    QPainter painter(this);
    painter.drawPixmap(box.topLeft(), drawn_);
}

WheelView::WheelView(SquarePicture* picture, QWidget* parent)
    : QWidget(parent),
      area_(new ColourWheelGestureArea(this)),
      picture_(picture),
      thumb_(new ColourWheelThumbLayer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    area_->setContent(picture_);
    thumb_->raise();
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

QRect WheelView::box() const {
    return rect().adjusted(thumbMargin, thumbMargin, -thumbMargin, -thumbMargin);
}

QRect WheelView::geometryFor(const QRect& box) {
    return box.adjusted(-thumbMargin, -thumbMargin, thumbMargin, thumbMargin);
}

void WheelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    area_->setGeometry(box());
    thumb_->setGeometry(rect());
    thumb_->setBox(box());
}

ColourWheel::ColourWheel(QWidget* parent) : WheelView(new ColourCirclePicture(nullptr), parent) {
    gestureArea().onChange = [this](double angle, double radius, double, double) {
        colour_ = colourWheelColourAt(angle, radius);
        showColour();
        reportChange(colour_);
    };
    showColour();
}

void ColourWheel::setColour(Argb colour) {
    if (colour != colour_) {
        colour_ = colour;
        showColour();
    }
}

bool ColourWheel::thumbShown() const {
    return argbToHsv(colour_).value >= thumbMinimumValue;
}

void ColourWheel::showColour() {
    thumb().setVisible(thumbShown());
    const HsvColour hsv = argbToHsv(colour_);
    thumb().setDiscs({thumbOuterRatio, thumbInnerRatio}, {opaque(thumbRingColour), opaque(colour_)});
    thumb().setPosition({hsv.hue / 360.0, hsv.saturation});
}

}  // namespace qr
