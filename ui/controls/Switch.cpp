#include "ui/controls/Switch.hpp"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

QColor between(const QColor& from, const QColor& to, qreal t) {
    return theme::color(lerpArgb(from.rgba(), to.rgba(), t));
}

// The material "ease in" and "ease out" curves: the thumb speeds up when it
// goes on and slows down when it goes off.
qreal curved(bool goingOn, qreal progress) {
    static const QEasingCurve easeIn = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    static const QEasingCurve easeOut = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return (goingOn ? easeIn : easeOut).valueForProgress(progress);
}

// The thumb's shadow: the toolkit lifts it one step above the track.
constexpr QRgb thumbShadow = theme::switchThumbShadow;

}  // namespace

Switch::Switch(QWidget* parent)
    : TapControl(parent),
      colours_(SwitchColours::fromActive(theme::color(theme::accent))),
      motion_(new QVariantAnimation(this)) {
    motion_->setStartValue(0.0);
    motion_->setEndValue(0.0);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setAttribute(Qt::WA_TranslucentBackground);
}

void Switch::setChecked(bool checked) {
    motion_->stop();
    checked_ = checked;
    motion_->setStartValue(checked ? 1.0 : 0.0);
    motion_->setEndValue(checked ? 1.0 : 0.0);
    motion_->setCurrentTime(0);
    update();
}

void Switch::setColours(const SwitchColours& colours) {
    colours_ = colours;
    update();
}

void Switch::setOnToggled(std::function<void(bool)> onToggled) {
    onToggled_ = std::move(onToggled);
}

qreal Switch::thumbPosition() const {
    return curved(checked_, motion_->currentValue().toReal());
}

QSize Switch::sizeHint() const {
    return QSize(boxWidth, boxHeight).grownBy(contentsMargins());
}

void Switch::tapped() {
    // The thumb goes on from where it is, in the part of the time that is
    // left of its way.
    const qreal from = motion_->currentValue().toReal();
    checked_ = !checked_;
    const qreal to = checked_ ? 1.0 : 0.0;
    motion_->stop();
    motion_->setStartValue(from);
    motion_->setEndValue(to);
    motion_->setDuration(
        std::max(1, static_cast<int>(std::lround(toggleMillis * std::abs(to - from)))));
    motion_->start();
    update();
    if (onToggled_) {
        auto report = onToggled_;
        report(checked_);
    }
}

void Switch::paintEvent(QPaintEvent*) {
    const qreal t = thumbPosition();
    const QRect contents = contentsRect();
    const QPointF corner(contents.left() + (contents.width() - boxWidth) / 2.0,
                         contents.top() + (contents.height() - boxHeight) / 2.0);
    const QRectF track(
        corner + QPointF((boxWidth - trackWidth) / 2.0, (boxHeight - trackHeight) / 2.0),
        QSizeF(trackWidth, trackHeight));
    const QPointF thumb = corner + QPointF(thumbOffX + t * (thumbOnX - thumbOffX), boxHeight / 2.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(between(colours_.inactiveTrack, colours_.activeTrack, t));
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    painter.setBrush(theme::color(thumbShadow));
    painter.drawEllipse(thumb + QPointF(0, 1), thumbRadius, thumbRadius);
    painter.setBrush(between(colours_.inactiveThumb, colours_.activeThumb, t));
    painter.drawEllipse(thumb, thumbRadius, thumbRadius);
}

}  // namespace qr
