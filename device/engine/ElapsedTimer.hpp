#pragma once

#include <cstdint>
#include <functional>

#include "device/base/Clock.hpp"

namespace qr {

// Deadline and repeat helper behind every time-out and periodic action of the
// engine. It has no thread or timer of its own: the loop asks it and it decides
// from the clock.
class ElapsedTimer {
public:
    // Started now: the first action runs once `duration` has passed.
    static ElapsedTimer startedNow(const MonotonicClock& clock);
    // Created elapsed: the first check runs the action at once.
    static ElapsedTimer createdElapsed(const MonotonicClock& clock);

    void restart();
    void restart(std::int64_t startMillis);

    // Runs `action` when `durationMillis` have passed since the start, else
    // `otherwise` (when given). Without `repeat` a timer that fired is spent and
    // never fires again; with it, the next period starts at this check.
    // Returns whether the action ran.
    bool runIfElapsed(std::int64_t durationMillis, const std::function<void()>& action,
                      bool repeat = false, const std::function<void()>& otherwise = {});
    bool runEvery(std::int64_t durationMillis, const std::function<void()>& action) {
        return runIfElapsed(durationMillis, action, true);
    }

    bool isSpent() const { return spent_; }

private:
    ElapsedTimer(const MonotonicClock& clock, bool elapsed);

    const MonotonicClock* clock_;
    std::int64_t startMillis_ = 0;
    bool elapsed_ = false;
    bool spent_ = false;
};

}  // namespace qr
