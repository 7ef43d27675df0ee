#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "device/base/Clock.hpp"

class QTimer;

namespace qr {

class Alarm;

// Keeps every deadline of the program on one clock. Alarms ask it when they
// are set; the system scheduler wakes them with precise Qt timers, and a test
// scheduler fires them when the test moves its clock, so no test has to wait
// for a time-out to pass.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual const MonotonicClock& clock() const = 0;
    std::int64_t nowMillis() const { return clock().nowMillis(); }

    // The process's scheduler over the steady clock.
    static Scheduler& system();

protected:
    friend class Alarm;
    // Called on the alarm's thread whenever it is set or moved; the scheduler
    // later calls Alarm::fire(generation) on that thread.
    virtual void arm(Alarm& alarm, std::int64_t deadlineMillis, std::uint64_t generation) = 0;
    // Called on the alarm's thread when it is cancelled or destroyed.
    virtual void disarm(Alarm& alarm) = 0;

    // For schedulers: the alarm's Qt timer, made on the alarm's thread, so
    // also the object to post the alarm's call to.
    static QTimer& timerOf(Alarm& alarm);
};

// A one-shot call at a deadline of the scheduler's clock, run by the event
// loop of the thread that made the alarm. Setting it again moves it; cancelling
// or destroying it means the action never runs; the action itself may destroy
// the alarm. Not thread-safe: use it on the thread that made it.
class Alarm {
public:
    Alarm(Scheduler& scheduler, std::function<void()> action);
    ~Alarm();
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    void setAt(std::int64_t deadlineMillis);
    void setAfter(std::int64_t delayMillis);
    // Sets the alarm to `deadlineMillis` unless it is already set earlier.
    void setNoLaterThan(std::int64_t deadlineMillis);
    void cancel();

    bool isSet() const { return deadline_.has_value(); }
    std::optional<std::int64_t> deadline() const { return deadline_; }

    // Runs the action when `generation` is the alarm's current setting and its
    // deadline has come; a stale or early call does nothing (and an early one
    // asks the scheduler again).
    void fire(std::uint64_t generation);

private:
    friend class Scheduler;
    Scheduler* scheduler_;
    std::shared_ptr<const std::function<void()>> action_;
    std::unique_ptr<QTimer> timer_;
    std::optional<std::int64_t> deadline_;
    std::uint64_t generation_ = 0;
};

}  // namespace qr
