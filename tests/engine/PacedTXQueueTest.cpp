#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/engine/PacedTXQueue.hpp"
#include "support/FakeClock.hpp"

namespace qr {
namespace {

using test::FakeClock;

constexpr int rate = 20;  // a Talvo 11: one frame every 50 ms

TXMessagePtr sceneStatus(std::uint16_t scene) {
    return std::make_shared<SceneStatusTXMessage>(scene);
}

TXMessagePtr zoneStatus(std::uint16_t zone) {
    return std::make_shared<ZoneStatusTXMessage>(zone);
}

// A command of the user: a scene action.
TXMessagePtr sceneOn(std::uint16_t scene) {
    SceneTriggerPayload payload;
    payload.scene = scene;
    payload.mode = 0;
    return std::make_shared<SceneTriggerTXMessage>(TriggerCommand::sceneOn, payload);
}

// What a sent frame was, in a form a test can compare: "status 12", "zone 3",
// "on 7", or the class name.
std::string nameOf(const TXMessage& message) {
    if (const auto* s = dynamic_cast<const SceneStatusTXMessage*>(&message)) {
        return "status " + std::to_string(s->scene());
    }
    if (const auto* z = dynamic_cast<const ZoneStatusTXMessage*>(&message)) {
        return "zone " + std::to_string(z->zone());
    }
    if (const auto* t = dynamic_cast<const SceneTriggerTXMessage*>(&message)) {
        return "on " + std::to_string(t->payload().scene.value_or(0));
    }
    return std::string(message.className());
}

struct Paced : ::testing::Test {
    FakeClock clock{1'000'000};
    struct Sent {
        std::int64_t at;
        std::string what;
    };
    std::vector<Sent> sent;
    PacedTXQueue queue{clock, [this](const TXMessagePtr& message) {
                           sent.push_back({clock.nowMillis(), nameOf(*message)});
                       }};

    void sweep(std::uint16_t first, std::uint16_t last, bool mayGoNow = true) {
        for (std::uint16_t scene = first; scene <= last; ++scene) {
            queue.postStatusRequest(sceneStatus(scene), rate, mayGoNow);
        }
    }
    // Moves the clock one interval at a time and sends what is due, until
    // nothing waits; the names of what went, in order.
    std::vector<std::string> drain() {
        const std::size_t before = sent.size();
        while (!queue.empty()) {
            clock.set(std::max(clock.nowMillis(), *queue.nextDueAt(rate)));
            queue.sendDue(rate);
        }
        std::vector<std::string> out;
        for (std::size_t i = before; i < sent.size(); ++i) {
            out.push_back(sent[i].what);
        }
        return out;
    }
    std::vector<std::string> statusNames(std::uint16_t first, std::uint16_t last) {
        std::vector<std::string> out;
        for (std::uint16_t scene = first; scene <= last; ++scene) {
            out.push_back("status " + std::to_string(scene));
        }
        return out;
    }
};

// Handing a frame over takes time, and on a busy machine the clock may move
// meanwhile: the interval still counts from when the frame left, or each
// frame would wait for more than its interval.
TEST(PacedWhileTheClockMoves, TheIntervalCountsFromWhenTheFrameLeft) {
    FakeClock clock{1'000'000};
    std::vector<std::int64_t> leftAt;
    PacedTXQueue queue{clock, [&](const TXMessagePtr&) {
                           leftAt.push_back(clock.nowMillis());
                           clock.advance(30);  // the send returns 30 ms later
                       }};
    queue.postStatusRequest(sceneStatus(1), rate, false);
    queue.postStatusRequest(sceneStatus(2), rate, false);
    EXPECT_EQ(queue.sendDue(rate), 1U);
    EXPECT_EQ(queue.nextDueAt(rate), 1'000'050);
    clock.set(1'000'050);
    EXPECT_EQ(queue.sendDue(rate), 1U) << "due 50 ms after the first left";
    EXPECT_EQ(leftAt, (std::vector<std::int64_t>{1'000'000, 1'000'050}));
}

TEST_F(Paced, CommandBehindAThousandStatusRequestsIsTheNextFrame) {
    sweep(1, 1000);
    ASSERT_EQ(sent.size(), 1U) << "nothing waited: the first request went at once";
    ASSERT_EQ(queue.statusRequestCount(), 999U);

    // Posted while the interval of the first request runs: it waits for the
    // end of that interval and not a moment more, then goes before the rest.
    clock.advance(10);
    queue.postCommand(sceneOn(7), "button", rate);
    EXPECT_EQ(sent.size(), 1U) << "the interval is not over";
    EXPECT_EQ(queue.nextDueAt(rate), 1'000'050);
    clock.advance(39);
    EXPECT_EQ(queue.sendDue(rate), 0U);
    clock.advance(1);
    EXPECT_EQ(queue.sendDue(rate), 1U);
    EXPECT_EQ(sent.back().what, "on 7");
    EXPECT_EQ(sent.back().at, 1'000'050);

    // Posted once the interval is over, it does not wait for the next pass.
    clock.advance(50);
    queue.postCommand(sceneOn(8), std::nullopt, rate);
    EXPECT_EQ(sent.back().what, "on 8");
    EXPECT_EQ(queue.statusRequestCount(), 999U) << "no status request went meanwhile";

    // Within a pass the command waits for the pass's own send, still first.
    clock.advance(50);
    queue.postCommand(sceneOn(9), std::nullopt, rate, false);
    EXPECT_EQ(sent.back().what, "on 8");
    EXPECT_EQ(queue.sendDue(rate), 1U);
    EXPECT_EQ(sent.back().what, "on 9");

    EXPECT_EQ(drain(), statusNames(2, 1000)) << "then the sweep goes on where it was";
}

TEST_F(Paced, RepeatedSweepAddsNothingThatIsStillPending) {
    sweep(1, 100);
    ASSERT_EQ(sent.size(), 1U);
    // The recheck of a tap asks for every scene again: only scene 1, whose
    // request has gone, is asked for again, at the end.
    sweep(1, 100);
    EXPECT_EQ(queue.statusRequestCount(), 100U);
    std::vector<std::string> expected = statusNames(2, 100);
    expected.push_back("status 1");
    EXPECT_EQ(drain(), expected);

    // Requests are the same when they ask about the same thing.
    struct Case {
        const char* name;
        std::vector<TXMessagePtr> requests;
        std::size_t waiting;
    };
    const std::vector<Case> cases{
        {"one zone twice", {zoneStatus(3), zoneStatus(3)}, 1},
        {"two zones", {zoneStatus(3), zoneStatus(4)}, 2},
        {"zone 3 and scene 3", {zoneStatus(3), sceneStatus(3)}, 2},
        {"the one request of a Brond 1, twice",
         {std::make_shared<Brond1LedStatesTXMessage>(),
          std::make_shared<Brond1LedStatesTXMessage>()},
         1},
    };
    for (const Case& c : cases) {
        queue.clear();
        for (const TXMessagePtr& request : c.requests) {
            queue.postStatusRequest(request, rate, false);
        }
        EXPECT_EQ(queue.statusRequestCount(), c.waiting) << c.name;
    }
}

TEST_F(Paced, StatusRequestsKeepTheirOrderAndCommandsTheirCoalescing) {
    sweep(1, 5);
    queue.postCommand(sceneOn(1), "dimmerSlider", rate);
    sweep(6, 8);
    queue.postCommand(sceneOn(2), std::nullopt, rate);
    queue.postStatusRequest(zoneStatus(0), rate);
    queue.postCommand(sceneOn(3), "dimmerSlider", rate);  // replaces "on 1" in its place
    queue.postCommand(sceneOn(4), "speedSlider", rate);
    EXPECT_EQ(queue.commandCount(), 3U);
    EXPECT_EQ(drain(),
              (std::vector<std::string>{"on 3", "on 2", "on 4", "status 2", "status 3", "status 4",
                                        "status 5", "status 6", "status 7", "status 8", "zone 0"}));
}

TEST_F(Paced, IntervalIsKeptBetweenAllFramesAndACommandWaitsAtMostOne) {
    struct Case {
        int rate;
        std::int64_t interval;
    };
    for (const Case c : {Case{20, 50}, Case{4, 250}, Case{3, 333}}) {
        SCOPED_TRACE(c.rate);
        queue.clear();
        sent.clear();
        const std::int64_t start = clock.nowMillis() + 1000;
        clock.set(start);
        for (std::uint16_t scene = 1; scene <= 40; ++scene) {
            queue.postStatusRequest(sceneStatus(scene), c.rate);
        }
        // Commands at every phase of the interval, one a time, the loop looking
        // every millisecond, and a keep-alive that goes around the queue.
        std::vector<std::int64_t> commandsAt;
        for (std::int64_t k = 0; k < 12; ++k) {
            commandsAt.push_back(k * (c.interval + 13));
        }
        const std::int64_t aliveAt = 5 * c.interval + 21;
        std::vector<std::size_t> sentBeforeCommand;
        for (std::int64_t t = 0; !queue.empty() || t <= commandsAt.back(); ++t) {
            clock.set(start + t);
            for (std::int64_t at : commandsAt) {
                if (at == t) {
                    sentBeforeCommand.push_back(sent.size());
                    queue.postCommand(sceneOn(static_cast<std::uint16_t>(t)), std::nullopt, c.rate);
                }
            }
            if (t == aliveAt) {
                queue.noteSent();
                sent.push_back({clock.nowMillis(), "alive"});
            }
            queue.sendDue(c.rate);
        }
        ASSERT_EQ(sent.size(), 40U + commandsAt.size() + 1U);
        // No status request goes while a command waits, so a command waits at
        // most one interval after it was posted, or after the keep-alive or the
        // earlier command that went while it waited.
        std::size_t command = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Sent& frame = sent[i];
            if (i > 0 && frame.what != "alive") {
                EXPECT_GE(frame.at - sent[i - 1].at, c.interval)
                    << sent[i - 1].what << " then " << frame.what;
            }
            if (frame.what.rfind("on ", 0) != 0) {
                continue;
            }
            const std::int64_t postedAt = start + commandsAt[command];
            EXPECT_EQ(frame.what, "on " + std::to_string(postedAt - start)) << "in posted order";
            std::int64_t from = postedAt;
            for (std::size_t k = sentBeforeCommand[command]; k < i; ++k) {
                EXPECT_EQ(sent[k].what.rfind("status ", 0), std::string::npos)
                    << sent[k].what << " went while " << frame.what << " waited";
                from = sent[k].at;
            }
            ++command;
            EXPECT_LE(frame.at - from, c.interval) << frame.what;
        }
        EXPECT_EQ(sent.back().what, "status 40");
    }
}

TEST_F(Paced, AboveAThousandASecondEverythingGoesInOnePass) {
    for (std::uint16_t scene = 1; scene <= 3; ++scene) {
        queue.postStatusRequest(sceneStatus(scene), 2000, false);
    }
    queue.postCommand(sceneOn(1), std::nullopt, 2000, false);
    EXPECT_EQ(queue.sendDue(2000), 4U);
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(sent[0].what, "on 1");
    EXPECT_EQ(sent[3].what, "status 3");
    EXPECT_EQ(queue.nextDueAt(2000), std::nullopt) << "nothing waits";
}

}  // namespace
}  // namespace qr
