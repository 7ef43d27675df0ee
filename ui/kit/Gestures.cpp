#include "ui/kit/Gestures.hpp"

#include <QWidget>

#include "device/engine/Scheduler.hpp"

namespace qr {

GestureRecogniser::GestureRecogniser(QWidget& target, Options options, Scheduler& scheduler)
    : QObject(&target), target_(&target), options_(options), scheduler_(scheduler) {
    target.installEventFilter(this);
}

GestureRecogniser::GestureRecogniser(QWidget& target, Options options)
    : GestureRecogniser(target, options, Scheduler::system()) {}

GestureRecogniser::~GestureRecogniser() = default;

void GestureRecogniser::setOptions(const Options& options) {
    cancel();
    options_ = options;
}

void GestureRecogniser::cancel() {}

bool GestureRecogniser::isTracking() const {
    return phase_ != Phase::idle;
}

bool GestureRecogniser::eventFilter(QObject* watched, QEvent* event) {
    return QObject::eventFilter(watched, event);
}

}  // namespace qr
