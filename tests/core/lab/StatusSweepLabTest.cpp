#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/LabControllers.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RealAgent.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace qr::test;

const std::string kKey = "LabKey-01234567";
constexpr int zoneCount = 16;
constexpr int scenesPerZone = 16;
constexpr int sceneCount = zoneCount * scenesPerZone;
constexpr std::int64_t interval = 50;  // a Talvo 11 takes 20 messages a second

// A Talvo 11 with a show of 16 zones of 16 scenes, numbered 1 to 256 in zone order.
LabControllerSetup largeShow() {
    return talvo11GridShow(zoneCount, scenesPerZone, 16016);
}

// The program's agent on the real engine, whose clock only the test moves, and
// a simulated Talvo 11 that answers status requests and scene actions.
class StatusSweepLab : public ::testing::Test {
protected:
    ManualScheduler time;
    EngineWorker* engine = nullptr;
    LabController controller{1, largeShow(), kKey};
    LogCapture log;
    RealAgent real{kKey, [this](WorkerPort mainPort) {
                       auto worker = EngineWorker::spawn(std::move(mainPort), time);
                       engine = worker.get();
                       return worker;
                   }};
    AppStateNotifiers& notifiers = real.notifiers;
    std::unique_ptr<ControllerRemoteAgent>& agent = real.agent;

    std::vector<Zone>& zones() { return *notifiers.zones.value(); }

    // What reached the controller of the sweep and the actions, in order:
    // "status n" and "on n".
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        for (const SimFrame& frame : controller.sim().frames()) {
            const Bytes body = frame.body();
            if (frame.hasCode(OpCode::sceneStatus) && body.size() >= 14) {
                out.push_back("status " + std::to_string(body[12] | (body[13] << 8)));
            } else if (frame.hasCode(OpCode::sceneTrigger) && body.size() >= 16) {
                out.push_back("on " + std::to_string(body[14] | (body[15] << 8)));
            }
        }
        return out;
    }

    // Everything the engine had to do by now is done.
    void settle() {
        waitUntil([&] {
            bool due = false;
            engine->inspect([&](RemoteAgentProcessor& p) {
                const auto next = p.nextPassAt();
                due = next && *next <= p.clock().nowMillis();
            });
            return !due;
        });
        QCoreApplication::processEvents();
    }

    // The messages waiting in the engine: commands and status requests.
    std::pair<std::size_t, std::size_t> waiting() {
        std::pair<std::size_t, std::size_t> out;
        engine->inspect([&](RemoteAgentProcessor& p) {
            out = {p.txQueue().commandCount(), p.txQueue().statusRequestCount()};
        });
        return out;
    }
    std::size_t waitingInAll() {
        const auto [commands, statusRequests] = waiting();
        return commands + statusRequests;
    }

    // One send interval: exactly one paced frame goes and reaches the controller.
    void nextInterval() {
        const std::size_t before = asked().size();
        time.advance(interval);
        settle();
        ASSERT_TRUE(waitUntil([&] { return asked().size() == before + 1; }))
            << "after " << before << " frames";
    }
};

TEST_F(StatusSweepLab, TapDuringTheSweepOfALargeShowIsTheNextFrame) {
    agent->start();
    ASSERT_TRUE(waitUntil([&] { return notifiers.pollingActive.value(); }, 8000));
    const SimIdentity& identity = controller.setup().identity;
    const auto device = DeviceCreator::createDevice(
        identity.identifier, identity.firmwareVersion, identity.name, identity.serial,
        controller.address(), {.port = identity.tcpPort});
    ASSERT_NE(device, nullptr);
    agent->connectLocal(*device, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() != nullptr; }, 8000));

    // The show map request waits for the interval after the login; its
    // blocks follow on the replies alone.
    time.advance(interval);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !zones().empty(); }, 20000));
    ASSERT_EQ(zones().size(), static_cast<std::size_t>(zoneCount));
    ASSERT_TRUE(waitUntil([&] { return waitingInAll() + asked().size() == sceneCount; }))
        << waitingInAll();

    // Ten requests into the sweep, a tap starts the last scene, and its
    // recheck asks for every scene again while most requests still wait.
    while (asked().size() < 10) {
        ASSERT_NO_FATAL_FAILURE(nextInterval());
    }
    const ZoneScene& last = zones().back().scenes.back();
    ASSERT_EQ(last.sceneIndex, sceneCount);
    const std::size_t before = waitingInAll();
    agent->sendAction(last, TriggerCommand::sceneOn, ControlIdentifier::button, {});
    agent->requestInitialStatus();
    // The tap, then the ten requests that had gone.
    ASSERT_TRUE(waitUntil([&] { return waitingInAll() >= before + 11; })) << waitingInAll();
    EXPECT_EQ(waiting(), std::make_pair(std::size_t{1}, std::size_t{sceneCount}))
        << "one command, and one request per scene";

    ASSERT_NO_FATAL_FAILURE(nextInterval());
    EXPECT_EQ(asked().back(), "on " + std::to_string(sceneCount))
        << "the tap goes before the 246 requests that waited";
    ASSERT_TRUE(
        waitUntil([&] { return controller.sceneState(sceneCount) == SceneState::running; }));

    // The sweep goes on in its order; the recheck added only the ten
    // requests that had gone already.
    while (asked().size() < sceneCount + 11) {
        ASSERT_NO_FATAL_FAILURE(nextInterval());
    }
    std::vector<std::string> expected;
    for (int scene = 1; scene <= 10; ++scene) {
        expected.push_back("status " + std::to_string(scene));
    }
    expected.push_back("on " + std::to_string(sceneCount));
    for (int scene = 11; scene <= sceneCount; ++scene) {
        expected.push_back("status " + std::to_string(scene));
    }
    for (int scene = 1; scene <= 10; ++scene) {
        expected.push_back("status " + std::to_string(scene));
    }
    EXPECT_EQ(asked(), expected);
    EXPECT_EQ(waitingInAll(), 0U);
}

}  // namespace
}  // namespace qr
