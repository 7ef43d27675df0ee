#include "device/engine/ElapsedTimer.hpp"

namespace qr {

ElapsedTimer::ElapsedTimer(const MonotonicClock& clock, bool elapsed)
    : clock_(&clock), startMillis_(clock.nowMillis()), elapsed_(elapsed) {}

ElapsedTimer ElapsedTimer::startedNow(const MonotonicClock& clock) {
    return ElapsedTimer(clock, false);
}

ElapsedTimer ElapsedTimer::createdElapsed(const MonotonicClock& clock) {
    return ElapsedTimer(clock, true);
}

void ElapsedTimer::restart() {
    restart(clock_->nowMillis());
}

void ElapsedTimer::restart(std::int64_t startMillis) {
    startMillis_ = startMillis;
    elapsed_ = false;
    spent_ = false;
}

bool ElapsedTimer::runIfElapsed(std::int64_t durationMillis, const std::function<void()>& action,
                                bool repeat, const std::function<void()>& otherwise) {
    const std::int64_t now = clock_->nowMillis();
    if (spent_ || (!elapsed_ && now - startMillis_ < durationMillis)) {
        if (otherwise) {
            otherwise();
        }
        return false;
    }
    // The timer takes its next state before the action runs: an action may
    // well destroy the timer's owner (a poller that finishes removes itself).
    elapsed_ = false;
    if (repeat) {
        startMillis_ = now;
    } else {
        spent_ = true;
    }
    action();
    return true;
}

}  // namespace qr
