#pragma once

#include <cstdint>

namespace qr {

// The engine's monotonic millisecond clock. Every deadline, repeat, keep-alive
// and pacing decision reads it, so a jump of the wall clock never fires or
// stalls a time-out; tests drive a fake one.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t nowMillis() const = 0;
};

// The process's steady clock.
class SystemClock final : public MonotonicClock {
public:
    std::int64_t nowMillis() const override;
    static const SystemClock& instance();
};

}  // namespace qr
