#pragma once

#include <atomic>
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
    explicit ManualScheduler(std::int64_t startMillis = 1'000'000)
        : clock_(startMillis), readClock_(clock_) {}

    const MonotonicClock& clock() const override { return readClock_; }

    // Moves the clock and fires what has come due (on the alarms' threads, in
    // deadline order; the test waits for their effects).
    void advance(std::int64_t millis);
    std::size_t armedCount() const;

    // From now on every reading of the clock by the code under test moves it
    // on by `millis` once it is taken, as the clock of a busy machine moves
    // while the code runs. Alarms still come due only at `advance`.
    void moveOnEveryReading(std::int64_t millis) { readClock_.step.store(millis); }
    // The time, read without moving the clock.
    std::int64_t peekMillis() const { return clock_.nowMillis(); }

protected:
    void arm(Alarm& alarm, std::int64_t deadlineMillis, std::uint64_t generation) override;
    void disarm(Alarm& alarm) override;

private:
    struct Entry {
        std::int64_t deadline;
        std::uint64_t generation;
    };
    void post(Alarm& alarm, std::uint64_t generation);

    // The clock as the code under test reads it.
    class ReadClock final : public MonotonicClock {
    public:
        explicit ReadClock(FakeClock& clock) : clock_(clock) {}
        std::int64_t nowMillis() const override { return clock_.readAndAdvance(step.load()); }
        std::atomic<std::int64_t> step{0};

    private:
        FakeClock& clock_;
    };

    FakeClock clock_;
    ReadClock readClock_;
    mutable std::mutex mutex_;
    std::map<Alarm*, Entry> alarms_;
};

}  // namespace qr::test
