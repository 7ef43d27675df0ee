/*
 * Checks Alarm against two schedulers: a test::ManualScheduler whose clock moves only through
 * advance, and the real Scheduler::system(). Alarm callbacks run from the Qt event loop, so each
 * manual-time step is followed by runPosted before the results are checked. The tests pin down
 * deadline order, one firing per setting, deadlines already in the past, alarms that set
 * themselves again, and alarms that destroy themselves.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "device/base/Scheduler.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApplication.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

// Registered at static initialisation so a QCoreApplication exists before any test posts events;
// googletest owns the environment object.
const auto* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new test::QtApplicationEnvironment);

// Dispatches the events already posted to the Qt queue at once, which is where due alarm callbacks
// run.
void runPosted() {
    QCoreApplication::sendPostedEvents();
}

TEST(ManualTime, AlarmsFireWhenTheClockReachesThemInDeadlineOrder) {
    test::ManualScheduler time(0);
    std::vector<std::string> fired;
    Alarm late(time, [&] { fired.push_back("late"); });
    Alarm early(time, [&] { fired.push_back("early"); });
    Alarm moved(time, [&] { fired.push_back("moved"); });
    Alarm cancelled(time, [&] { fired.push_back("cancelled"); });
    late.setAt(300);
    early.setAfter(100);
    moved.setAt(50);
    moved.setAt(200);  // the second setting replaces the first
    cancelled.setAt(10);
    cancelled.cancel();

    time.advance(99);
    runPosted();
    EXPECT_TRUE(fired.empty()) << "nothing is due before 100 ms";
    // The clock goes from 99 to 349, so early (100), moved (200) and late (300) all come due in
    // one step and must still fire in deadline order, while cancelled never fires.
    time.advance(250);
    runPosted();
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "moved", "late"}));
    EXPECT_FALSE(late.isSet());
    EXPECT_EQ(time.armedCount(), 0U);
    time.advance(10'000);
    runPosted();
    EXPECT_EQ(fired.size(), 3U) << "an alarm fires once per setting";
}

TEST(ManualTime, AlarmSetInThePastFiresOnTheNextTurnAndMaySetItselfAgain) {
    test::ManualScheduler time(1000);
    int runs = 0;
    std::unique_ptr<Alarm> alarm;
    alarm = std::make_unique<Alarm>(time, [&] {
        if (++runs == 1) {
            alarm->setAfter(5);
        }
    });
    alarm->setAt(500);
    EXPECT_EQ(runs, 0) << "never from inside the call that set it";
    runPosted();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(alarm->isSet());
    // setAfter called inside the callback counts from the current clock, 1000, not from the past
    // deadline 500.
    EXPECT_EQ(alarm->deadline(), 1005);
    time.advance(5);
    runPosted();
    EXPECT_EQ(runs, 2);
}

TEST(ManualTime, AlarmMayDestroyItselfAndADestroyedAlarmNeverFires) {
    test::ManualScheduler time(0);
    bool ran = false;
    std::unique_ptr<Alarm> alarm;
    alarm = std::make_unique<Alarm>(time, [&] {
        alarm.reset();
        ran = true;
    });
    alarm->setAt(10);
    auto gone = std::make_unique<Alarm>(time, [] { FAIL() << "a destroyed alarm fired"; });
    gone->setAt(10);
    // Both alarms are due now, so both calls are queued; destroying gone before runPosted must
    // suppress its queued call.
    time.advance(10);
    gone.reset();  // after its call was handed to the event loop
    runPosted();
    EXPECT_TRUE(ran);
    EXPECT_EQ(alarm, nullptr);
}

TEST(SystemTime, AlarmNeverFiresBeforeItsDeadline) {
    Scheduler& system = Scheduler::system();
    std::int64_t firedAt = -1;
    Alarm alarm(system, [&] { firedAt = system.nowMillis(); });
    const std::int64_t deadline = system.nowMillis() + 30;
    alarm.setAt(deadline);
    ASSERT_TRUE(test::waitUntil([&] { return firedAt >= 0; }));
    EXPECT_GE(firedAt, deadline);
}

}  // namespace
}  // namespace qr
