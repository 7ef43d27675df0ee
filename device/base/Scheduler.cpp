#include "device/base/Scheduler.hpp"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace qr {
namespace {

// Precise Qt timers: pacing intervals of a few tens of milliseconds must not
// slip by the 5 % a coarse timer may take.
class SystemScheduler final : public Scheduler {
public:
    const MonotonicClock& clock() const override { return SystemClock::instance(); }

protected:
    void arm(Alarm& alarm, std::int64_t deadlineMillis, std::uint64_t) override {
        const std::int64_t delay = std::clamp<std::int64_t>(deadlineMillis - nowMillis(), 0,
                                                            std::numeric_limits<int>::max());
        timerOf(alarm).start(static_cast<int>(delay));
    }
    void disarm(Alarm& alarm) override { timerOf(alarm).stop(); }
};

}  // namespace

Scheduler& Scheduler::system() {
    static SystemScheduler scheduler;
    return scheduler;
}

QTimer& Scheduler::timerOf(Alarm& alarm) {
    return *alarm.timer_;
}

Alarm::Alarm(Scheduler& scheduler, std::function<void()> action)
    : scheduler_(&scheduler),
      action_(std::make_shared<const std::function<void()>>(std::move(action))),
      timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { fire(generation_); });
}

Alarm::~Alarm() {
    if (deadline_) {
        scheduler_->disarm(*this);
    }
}

void Alarm::setAt(std::int64_t deadlineMillis) {
    deadline_ = deadlineMillis;
    scheduler_->arm(*this, deadlineMillis, ++generation_);
}

void Alarm::setAfter(std::int64_t delayMillis) {
    setAt(scheduler_->nowMillis() + delayMillis);
}

void Alarm::setNoLaterThan(std::int64_t deadlineMillis) {
    if (!deadline_ || *deadline_ > deadlineMillis) {
        setAt(deadlineMillis);
    }
}

void Alarm::cancel() {
    if (deadline_) {
        deadline_.reset();
        ++generation_;
        scheduler_->disarm(*this);
    }
}

void Alarm::fire(std::uint64_t generation) {
    if (generation != generation_ || !deadline_) {
        return;
    }
    if (scheduler_->nowMillis() < *deadline_) {
        scheduler_->arm(*this, *deadline_, generation_);
        return;
    }
    deadline_.reset();
    ++generation_;
    // The action may set the alarm again, or destroy its owner and the alarm
    // with it: nothing of the alarm is touched after it, and the action is held
    // here while it runs.
    const std::shared_ptr<const std::function<void()>> action = action_;
    (*action)();
}

}  // namespace qr
