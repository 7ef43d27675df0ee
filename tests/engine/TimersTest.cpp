/*
 * Unit tests for ElapsedTimer, TXQueue and KeepAlive, each run on a FakeClock that is moved by
 * hand so the exact millisecond of each boundary can be checked. The timer tests follow the first
 * check, the repeat flag, the spent state and restart. The queue tests follow keyed replacement
 * and when keys are forgotten. The keep-alive fixture calls check() every 100 ms and records,
 * relative to its start, when each alive is handed to its send callback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "device/engine/ElapsedTimer.hpp"
#include "device/engine/KeepAlive.hpp"
#include "device/engine/SocketException.hpp"
#include "device/engine/TXQueue.hpp"
#include "support/FakeClock.hpp"

namespace qr {
namespace {

using test::FakeClock;

// createdElapsed counts as already elapsed, so the first check at time 0 runs the action. The
// period then starts from that run: at 3999 ms the otherwise branch runs, and at 4000 ms runEvery
// fires again.
TEST(ElapsedTimerTest, CreatedElapsedFiresAtFirstCheckThenRepeats) {
    FakeClock clock(0);
    auto timer = ElapsedTimer::createdElapsed(clock);
    int runs = 0, others = 0;
    auto action = [&] { ++runs; };
    auto otherwise = [&] { ++others; };
    // The third argument is the repeat flag; passing true keeps the timer alive after it fires.
    EXPECT_TRUE(timer.runIfElapsed(4000, action, true, otherwise));
    EXPECT_EQ(runs, 1);
    clock.advance(3999);
    EXPECT_FALSE(timer.runIfElapsed(4000, action, true, otherwise));
    EXPECT_EQ(others, 1);
    clock.advance(1);
    EXPECT_TRUE(timer.runEvery(4000, action));
    EXPECT_EQ(runs, 2);
    clock.advance(3000);
    EXPECT_FALSE(timer.runEvery(4000, action));
    EXPECT_FALSE(timer.isSpent());
}

TEST(ElapsedTimerTest, NonRepeatingTimerIsSpentForGood) {
    FakeClock clock(1'000'000);
    // startedNow must wait the full 10000 ms before its first run.
    auto timer = ElapsedTimer::startedNow(clock);
    int runs = 0, others = 0;
    auto action = [&] { ++runs; };
    auto otherwise = [&] { ++others; };
    EXPECT_FALSE(timer.runIfElapsed(10000, action, false, otherwise));
    clock.advance(10000);
    EXPECT_TRUE(timer.runIfElapsed(10000, action, false, otherwise));
    EXPECT_TRUE(timer.isSpent());
    // Whatever the duration and however far the clock moves, it stays spent.
    for (std::int64_t duration : {0LL, 1LL, 10000LL}) {
        clock.advance(1'000'000'000'000);
        EXPECT_FALSE(timer.runIfElapsed(duration, action, false, otherwise));
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(others, 4);
    // restart re-arms a spent timer, counting from now.
    timer.restart();
    clock.advance(5);
    EXPECT_TRUE(timer.runIfElapsed(5, action));
}

TEST(ElapsedTimerTest, NegativeClockValuesDoNotOverflow) {
    // Starting at half the most negative 64-bit value tests that computing elapsed time from
    // negative clock readings gives the right 100 ms.
    FakeClock clock(std::numeric_limits<std::int64_t>::min() / 2);
    auto timer = ElapsedTimer::startedNow(clock);
    int runs = 0;
    EXPECT_FALSE(timer.runIfElapsed(100, [&] { ++runs; }));
    clock.advance(100);
    EXPECT_TRUE(timer.runIfElapsed(100, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TXMessagePtr zone(std::uint16_t n) {
    return std::make_shared<ZoneStatusTXMessage>(n);
}

std::uint16_t zoneOf(const TXMessagePtr& message) {
    // A reference dynamic_cast throws std::bad_cast if the queue holds another message type.
    return dynamic_cast<const ZoneStatusTXMessage&>(*message).zone();
}

TEST(TXQueueTest, KeyedReplacementKeepsThePlace) {
    // Traced: zone 1 takes the dimmerSlider slot, 2 follows it, and 3 replaces 1 in slot one. Then
    // 4 takes speedSlider and 5 is appended, giving four entries in the order 3, 2, 4, 5.
    TXQueue queue;
    queue.enqueue(zone(1), "dimmerSlider");
    queue.enqueue(zone(2));
    queue.enqueue(zone(3), "dimmerSlider");
    queue.enqueue(zone(4), "speedSlider");
    queue.enqueue(zone(5));
    ASSERT_EQ(queue.length(), 4U);
    std::vector<std::uint16_t> order;
    while (auto message = queue.dequeue()) {
        order.push_back(zoneOf(message));
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{3, 2, 4, 5}));
    EXPECT_EQ(queue.dequeue(), nullptr);
}

TEST(TXQueueTest, DequeueAndClearForgetKeys) {
    TXQueue queue;
    queue.enqueue(zone(1), "k");
    EXPECT_EQ(zoneOf(queue.dequeue()), 1);
    queue.enqueue(zone(2));
    // Dequeuing 1 dropped the key, so 3 is appended instead of replacing anything.
    queue.enqueue(zone(3), "k");  // the key was dequeued: a new entry at the end
    EXPECT_EQ(queue.length(), 2U);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    queue.enqueue(zone(4));
    queue.enqueue(zone(5), "k");
    // Clear forgot the key too, so 5 is new and 6 then replaces it in place, leaving 4 then 6.
    queue.enqueue(zone(6), "k");
    EXPECT_EQ(zoneOf(queue.dequeue()), 4);
    EXPECT_EQ(zoneOf(queue.dequeue()), 6);
    EXPECT_TRUE(queue.empty());
}

struct KeepAliveFixture : ::testing::Test {
    // The clock starts at 50,000 ms, and the callback records send times minus that start, so
    // `sentAt` is in milliseconds since the fixture began.
    FakeClock clock{50'000};
    std::vector<std::int64_t> sentAt;
    KeepAlive keepAlive{clock, [this](TXMessagePtr message) {
                            // Every message the keep-alive sends must be a TCP alive.
                            EXPECT_EQ(message->opCode(), OpCode::tcpAlive);
                            sentAt.push_back(clock.nowMillis() - 50'000);
                        }};

    // Checks every 100 ms up to `untilMillis` after the start.
    void runUntil(std::int64_t untilMillis, bool usesKeepAlive = true) {
        // The clock moves first and is checked after, so the last check falls exactly at
        // `untilMillis`.
        while (clock.nowMillis() - 50'000 < untilMillis) {
            clock.advance(100);
            keepAlive.check(usesKeepAlive);
        }
    }
};

TEST_F(KeepAliveFixture, QuietLinkGetsAlivesFromFiveSecondsThenFailsAfterTen) {
    runUntil(10'000);
    // With no input, one alive is sent per second from 5 s through 10 s, six in all.
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{5000, 6000, 7000, 8000, 9000, 10000}));
    // One millisecond past 10 s of silence, check throws instead of sending.
    clock.advance(1);
    try {
        keepAlive.check(true);
        FAIL() << "the idle limit must be reached";
    } catch (const SocketException& error) {
        EXPECT_STREQ(error.what(), "TCP connection idle time limit reached - disconnecting");
    }
}

TEST_F(KeepAliveFixture, RegularInputStillForcesAnAliveEveryTenSeconds) {
    // Input every 4 s keeps the link from going quiet, yet an alive is still forced at 10 s and 20
    // s.
    for (int i = 0; i < 6; ++i) {
        runUntil(4000 * (i + 1));
        keepAlive.onReceived();
    }
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{10000, 20000}));
}

TEST_F(KeepAliveFixture, LoopThatFellBehindCatchesUp) {
    // After a jump to 7500 ms, the alives due at 5000, 6000 and 7000 ms are sent one per check,
    // all stamped 7500. The fourth check finds nothing due.
    clock.advance(7500);
    keepAlive.check(true);
    keepAlive.check(true);
    keepAlive.check(true);
    keepAlive.check(true);
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{7500, 7500, 7500}));
}

TEST_F(KeepAliveFixture, DeviceWithoutKeepAliveGetsNeitherAlivesNorTheLimit) {
    // With usesKeepAlive false, a minute of silence sends nothing and never throws.
    runUntil(60'000, false);
    EXPECT_TRUE(sentAt.empty());
}

}  // namespace
}  // namespace qr
