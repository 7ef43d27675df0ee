#include "ui/kit/GestureRecogniser.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

#include "device/base/Scheduler.hpp"
#include "ui/kit/Navigator.hpp"

namespace qr {

namespace {

// Runs a callback on a copy (it may replace itself); false when the callback
// destroyed the recogniser.
template <typename Callback, typename... Args>
bool report(QObject* self, const Callback& callback, const Args&... args) {
    if (!callback) {
        return true;
    }
    const QPointer<QObject> guard(self);
    Callback copy = callback;
    copy(args...);
    return !guard.isNull();
}

double distance(QPointF delta) {
    return std::hypot(delta.x(), delta.y());
}

QPointF alongAxis(DragKind kind, QPointF delta) {
    switch (kind) {
        case DragKind::vertical:
            return {0.0, delta.y()};
        case DragKind::horizontal:
            return {delta.x(), 0.0};
        case DragKind::none:
        case DragKind::free:
            break;
    }
    return delta;
}

bool takesDrag(DragKind kind, QPointF moved) {
    switch (kind) {
        case DragKind::none:
            return false;
        case DragKind::vertical:
            return std::abs(moved.y()) >= std::abs(moved.x());
        case DragKind::horizontal:
            return std::abs(moved.x()) > std::abs(moved.y());
        case DragKind::free:
            return true;
    }
    return false;
}

bool enablesAnything(const GestureRecogniser::Options& options) {
    return options.tap || options.longPress || options.press || options.drag != DragKind::none;
}

GestureRecogniser* recogniserOf(QWidget& widget) {
    for (auto* child : widget.children()) {
        auto* recogniser = qobject_cast<GestureRecogniser*>(child);
        if (recogniser != nullptr && recogniser->target() == &widget) {
            return recogniser;
        }
    }
    return nullptr;
}

// Whether `widget` lies on the navigator's top route (or on no route at all).
bool onTopRoute(const QWidget& widget) {
    const Navigator* navigator = Navigator::of(&widget);
    const QWidget* top = navigator != nullptr ? navigator->topContent() : nullptr;
    if (top == nullptr || top->parentWidget() == nullptr) {
        return true;
    }
    const QWidget* topHost = top->parentWidget();
    for (const QWidget* w = &widget; w != nullptr && w != navigator; w = w->parentWidget()) {
        if (w->parentWidget() == navigator) {
            return w == topHost;
        }
    }
    return true;
}

}  // namespace

GestureRecogniser::GestureRecogniser(QWidget& target, Options options, Scheduler& scheduler)
    : QObject(&target),
      target_(&target),
      options_(options),
      scheduler_(scheduler),
      hold_(std::make_unique<Alarm>(scheduler_, [this] { onHoldPassed(); })) {
    target.installEventFilter(this);
}

GestureRecogniser::GestureRecogniser(QWidget& target, Options options)
    : GestureRecogniser(target, options, Scheduler::system()) {}

GestureRecogniser::~GestureRecogniser() = default;

void GestureRecogniser::setOptions(const Options& options) {
    cancel();
    options_ = options;
}

void GestureRecogniser::cancel() {
    if (phase_ == Phase::possible || phase_ == Phase::longPressed || phase_ == Phase::dragging) {
        cancelWith(Phase::ignoring);
    }
}

bool GestureRecogniser::isTracking() const {
    return phase_ == Phase::possible || phase_ == Phase::longPressed || phase_ == Phase::dragging;
}

bool GestureRecogniser::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) {
        if (watched == watchedWindow_ && event->type() == QEvent::WindowBlocked) {
            cancel();
        } else if (watched == watchedWindow_ && event->type() == QEvent::Leave) {
            checkSoon();
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return onPress(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonDblClick:
            // Qt 6 sends the second press of a double click as a press first;
            // this one only repeats it.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isTracking()) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::MouseMove:
            return onMove(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return onRelease(*static_cast<QMouseEvent*>(event));
        case QEvent::Leave:
            // Qt holds Leave back while the implicit grab lasts; one that comes
            // during a press, to the target or its window, is a popup taking
            // the mouse. It comes before the popup counts as open, so look once
            // the opening is over.
            checkSoon();
            return false;
        case QEvent::UngrabMouse:
        case QEvent::Hide:
        case QEvent::WindowBlocked:
            cancel();
            return false;
        case QEvent::EnabledChange:
            if (!target_->isEnabled()) {
                cancel();
            }
            return false;
        default:
            return false;
    }
}

bool GestureRecogniser::onPress(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        return false;
    }
    if (isTracking()) {
        // The release of the previous press went elsewhere.
        cancelWith(Phase::idle);
        if (target_ == nullptr) {
            return true;
        }
    }
    stopTracking(Phase::idle);
    if (!enablesAnything(options_) || !target_->isEnabled()) {
        return false;
    }
    event.accept();
    pressAt_ = lastAt_ = event.position();
    adopted_ = false;
    startTracking();
    phase_ = Phase::possible;
    if (options_.longPress) {
        hold_->setAfter(longPressDelayMillis);
    }
    if (options_.press) {
        report(this, onPressDown, pressAt_);
    }
    return true;
}

bool GestureRecogniser::onMove(QMouseEvent& event) {
    if (!event.buttons().testFlag(Qt::LeftButton)) {
        return false;
    }
    if (!isTracking()) {
        return takeRest(event);
    }
    event.accept();
    if (!stillInCharge()) {
        cancelWith(Phase::ignoring);
        return true;
    }
    const QPointF at = event.position();
    if (phase_ == Phase::dragging) {
        reportDrag(at, false);
        return true;
    }
    lastAt_ = at;
    if (phase_ == Phase::longPressed) {
        return true;
    }
    if (options_.cancelOnLeave && !QRectF(target_->rect()).contains(at)) {
        cancelWith(Phase::ignoring);
        return true;
    }
    if (distance(at - pressAt_) <= gestureSlop) {
        return true;
    }
    return onPastSlop(at);
}

bool GestureRecogniser::takeRest(QMouseEvent& event) const {
    if (phase_ == Phase::ignoring) {
        event.accept();
        return true;
    }
    return false;
}

bool GestureRecogniser::onPastSlop(QPointF at) {
    if (!takesDrag(options_.drag, at - pressAt_)) {
        cancelWith(Phase::handedOver);
        handOver(pressAt_, at);
        return true;
    }
    hold_->cancel();
    phase_ = Phase::dragging;
    drag_ = DragEvent{at, at, QPointF(), QPointF()};
    if (options_.press && !adopted_ && !report(this, onPressCancel)) {
        return true;
    }
    if (phase_ == Phase::dragging) {
        report(this, onDragStart, drag_);
    }
    return true;
}

bool GestureRecogniser::onRelease(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        return false;
    }
    if (!isTracking()) {
        const bool taken = takeRest(event);
        stopTracking(Phase::idle);
        return taken;
    }
    const Phase was = phase_;
    event.accept();
    if (!stillInCharge()) {
        cancelWith(Phase::idle);
        return true;
    }
    const QPointF at = event.position();
    if (was == Phase::dragging) {
        reportDrag(at, true);
        return true;
    }
    const bool inside = QRectF(target_->rect()).contains(at);
    if (was == Phase::possible && (!inside || distance(at - pressAt_) > gestureSlop)) {
        cancelWith(Phase::idle);
        return true;
    }
    const bool adopted = adopted_;
    stopTracking(Phase::idle);
    if (was == Phase::possible && options_.drag != DragKind::none && !report(this, onDragCancel)) {
        return true;
    }
    if (adopted) {
        return true;
    }
    if (options_.press && inside && !report(this, onPressUp, at)) {
        return true;
    }
    if (options_.press && !inside && !report(this, onPressCancel)) {
        return true;
    }
    if (was == Phase::longPressed) {
        report(this, onLongPressEnd, at);
    } else if (options_.tap) {
        report(this, onTap, at);
    }
    return true;
}

void GestureRecogniser::onHoldPassed() {
    if (phase_ != Phase::possible || adopted_) {
        return;
    }
    if (!stillInCharge()) {
        cancelWith(Phase::ignoring);
        return;
    }
    phase_ = Phase::longPressed;
    // The hold wins over a drag that has not started.
    if (options_.drag != DragKind::none && !report(this, onDragCancel)) {
        return;
    }
    if (phase_ == Phase::longPressed) {
        report(this, onLongPress, lastAt_);
    }
}

void GestureRecogniser::adopt(QPointF pressAt, QPointF now) {
    if (phase_ != Phase::idle || !enablesAnything(options_) || !target_->isEnabled()) {
        handOver(pressAt, now);
        return;
    }
    pressAt_ = pressAt;
    lastAt_ = now;
    adopted_ = true;
    startTracking();
    phase_ = Phase::possible;
    if (distance(now - pressAt_) > gestureSlop) {
        onPastSlop(now);
    }
    if (phase_ == Phase::possible) {
        stopTracking(Phase::handedOver);
    }
}

void GestureRecogniser::handOver(QPointF pressAt, QPointF now) {
    if (target_ == nullptr) {
        return;
    }
    for (QWidget* w = target_->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (GestureRecogniser* ancestor = recogniserOf(*w)) {
            ancestor->adopt(target_->mapTo(w, pressAt), target_->mapTo(w, now));
            return;
        }
        if (w->isWindow()) {
            return;
        }
    }
}

void GestureRecogniser::checkSoon() {
    if (isTracking()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isTracking() && !stillInCharge()) {
                    cancel();
                }
            },
            Qt::QueuedConnection);
    }
}

bool GestureRecogniser::stillInCharge() const {
    if (target_ == nullptr || !target_->isVisible() || !target_->isEnabled()) {
        return false;
    }
    const QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr && popup != target_->window()) {
        return false;
    }
    return onTopRoute(*target_);
}

bool GestureRecogniser::reportDrag(QPointF at, bool end) {
    const QPointF delta = alongAxis(options_.drag, at - drag_.position);
    if (!delta.isNull()) {
        drag_.delta = delta;
        drag_.position = at;
        drag_.offset = alongAxis(options_.drag, at - drag_.start);
        if (!report(this, onDragUpdate, drag_) || phase_ != Phase::dragging) {
            return false;
        }
    }
    if (!end) {
        return true;
    }
    stopTracking(Phase::idle);
    drag_.delta = QPointF();
    return report(this, onDragEnd, drag_);
}

void GestureRecogniser::startTracking() {
    QWidget* window = target_->window();
    if (window != target_ && window != watchedWindow_) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window;
        window->installEventFilter(this);
    }
}

void GestureRecogniser::stopTracking(Phase next) {
    phase_ = next;
    hold_->cancel();
    if (next == Phase::idle) {
        adopted_ = false;
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
            watchedWindow_ = nullptr;
        }
    }
}

void GestureRecogniser::cancelWith(Phase next) {
    const Phase was = phase_;
    const bool adopted = adopted_;
    stopTracking(next);
    switch (was) {
        case Phase::possible:
            if (options_.press && !adopted && !report(this, onPressCancel)) {
                return;
            }
            if (options_.drag != DragKind::none) {
                report(this, onDragCancel);
            }
            return;
        case Phase::longPressed:
            if (options_.press && !report(this, onPressCancel)) {
                return;
            }
            report(this, onLongPressCancel);
            return;
        case Phase::dragging:
            report(this, onDragCancel);
            return;
        case Phase::idle:
        case Phase::ignoring:
        case Phase::handedOver:
            return;
    }
}

}  // namespace qr
