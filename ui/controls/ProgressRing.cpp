#include "ui/controls/ProgressRing.hpp"

#include <QEasingCurve>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// The material "fast out, slow in" curve.
const QEasingCurve& fastOutSlowIn() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

qreal eased(qreal from, qreal to, qreal phase) {
    return fastOutSlowIn().valueForProgress(std::clamp((phase - from) / (to - from), 0.0, 1.0));
}

// The longest stretch the arc reaches, and the shortest it is drawn with
// (so a ring that is just starting still shows a dot).
constexpr qreal arcMaxDegrees = 270.0;
constexpr qreal arcMinDegrees = 0.06;

}  // namespace

ProgressRing::ProgressRing(QWidget* parent, Scheduler& scheduler)
    : QWidget(parent),
      scheduler_(scheduler),
      frame_(std::make_unique<Alarm>(scheduler,
                                     [this] {
                                         update();
                                         scheduleFrame();
                                     })),
      colour_(theme::color(theme::primary)),
      startedAt_(scheduler.nowMillis()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(diameter_, diameter_);
}

ProgressRing::~ProgressRing() = default;

void ProgressRing::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void ProgressRing::setStrokeWidth(qreal width) {
    strokeWidth_ = width;
    update();
}

void ProgressRing::setDiameter(int diameter) {
    diameter_ = diameter;
    setFixedSize(diameter_, diameter_);
    update();
}

void ProgressRing::setRunning(bool running) {
    if (running == running_) {
        return;
    }
    if (running) {
        startedAt_ = scheduler_.nowMillis() - frozenElapsed_;
        running_ = true;
        scheduleFrame();
    } else {
        frozenElapsed_ = elapsedMillis();
        running_ = false;
        frame_->cancel();
    }
    update();
}

std::int64_t ProgressRing::elapsedMillis() const {
    return running_ ? scheduler_.nowMillis() - startedAt_ : frozenElapsed_;
}

ProgressRing::Arc ProgressRing::arcAt(std::int64_t elapsedMillis) {
    const qreal cycle = static_cast<qreal>(elapsedMillis % arcCycleMillis) / arcCycleMillis;
    const qreal turn = static_cast<qreal>(elapsedMillis % turnMillis) / turnMillis;
    // The head runs ahead in the first half of a cycle, the tail catches up
    // in the second; the whole arc also creeps forward a quarter turn per
    // cycle and the ring turns once per turn period.
    const qreal head = eased(0.0, 0.5, cycle);
    const qreal tail = eased(0.5, 1.0, cycle);
    const qreal start = tail * arcMaxDegrees + turn * 360.0 + cycle * 90.0;
    const qreal span = std::max((head - tail) * arcMaxDegrees, arcMinDegrees);
    return Arc{std::fmod(start, 360.0), span};
}

QSize ProgressRing::sizeHint() const {
    return QSize(diameter_, diameter_);
}

void ProgressRing::paintEvent(QPaintEvent*) {
    const Arc arc = arcAt(elapsedMillis());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour_, strokeWidth_);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    const qreal inset = strokeWidth_ / 2.0;
    const QRectF box =
        QRectF(QPointF(0, 0), QSizeF(diameter_, diameter_)).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise from three o'clock, in sixteenths.
    const int start = qRound((90.0 - arc.startDegrees) * 16.0);
    const int span = -std::max(1, qRound(arc.spanDegrees * 16.0));
    painter.drawArc(box, start, span);
}

void ProgressRing::showEvent(QShowEvent*) {
    scheduleFrame();
}

void ProgressRing::hideEvent(QHideEvent*) {
    frame_->cancel();
}

void ProgressRing::scheduleFrame() {
    if (running_ && isVisible()) {
        frame_->setAfter(frameMillis);
    }
}

}  // namespace qr
