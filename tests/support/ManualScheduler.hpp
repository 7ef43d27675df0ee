#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "device/base/Scheduler.hpp"
#include "support/FakeClock.hpp"

namespace qr::test {

// A scheduler whose clock only the test moves. Alarms of any thread are kept
// here; `advance` moves the clock and hands every alarm that has come due to
// its own thread's event loop, so a time-out of ten seconds takes no time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(std::int64_t startMillis = 1'000'000) : clock_(startMillis) {}

    const MonotonicClock& clock() const override { return clock_; }

    // Moves the clock and fires what has come due (on the alarms' threads, in
    // deadline order; the test waits for their effects).
    void advance(std::int64_t millis);
    std::size_t armedCount() const;

protected:
    void arm(Alarm& alarm, std::int64_t deadlineMillis, std::uint64_t generation) override;
    void disarm(Alarm& alarm) override;

private:
    struct Entry {
        std::int64_t deadline;
        std::uint64_t generation;
    };
    void post(Alarm& alarm, std::uint64_t generation);

    FakeClock clock_;
    mutable std::mutex mutex_;
    std::map<Alarm*, Entry> alarms_;
};

}  // namespace qr::test
