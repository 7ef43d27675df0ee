#pragma once

#include <atomic>
#include <cstdint>

#include "device/base/Clock.hpp"

namespace qr::test {

// A monotonic clock the test moves by hand.
class FakeClock final : public MonotonicClock {
public:
    explicit FakeClock(std::int64_t start = 0) : now_(start) {}
    std::int64_t nowMillis() const override { return now_.load(); }
    void set(std::int64_t millis) { now_.store(millis); }
    void advance(std::int64_t millis) { now_.fetch_add(millis); }
    // The time, and the clock moved on by `millis` after it was read.
    std::int64_t readAndAdvance(std::int64_t millis) { return now_.fetch_add(millis); }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace qr::test
