/*
 * Runs the real ControllerRemoteAgent against a ScriptedWorker to check that the scripted worker
 * behaves like the real one. Each test starts the agent and waits for it to settle. It then plays
 * worker events or requests and checks two things: the state published through the notifiers, and
 * the texts of the messages the agent posted. zoneLines flattens the published zones into one line
 * per zone, giving each scene's scene index and zone index.
 */
#include "support/ScriptedWorker.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AgentHarness.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {
namespace {

using test::ScriptedWorker;

// The real agent in front of the scripted worker, on the harness's fresh
// application object; the harness's own capture port stays unused.
class ScriptedWorkerTest : public test::AgentHarness {
protected:
    // Declared before the agent, because the agent's initializer takes the worker's spawner and
    // members are built in declaration order.
    ScriptedWorker worker;
    ControllerRemoteAgent agent{notifiers, worker.spawner()};

    void SetUp() override {
        // Starting the agent spawns the worker and links it, and settle waits until that has
        // happened.
        agent.start();
        ScriptedWorker::settle();
    }

    // Each scene is shown as sceneIndex/zoneIndex and its name. The zone index follows the zone's
    // position: Stage is 0, Foyer is 1.
    std::vector<std::string> zoneLines() const {
        std::vector<std::string> out;
        for (const Zone& zone : *notifiers.zones.value()) {
            std::string line = zone.name + ":";
            for (const ZoneScene& scene : zone.scenes) {
                line += " " + std::to_string(scene.sceneIndex) + "/" +
                        std::to_string(scene.zoneIndex) + " " + scene.name;
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ScriptedWorkerTest, LinksLikeTheRealWorker) {
    // One spawn, and the link posts exactly these two messages, in this order.
    EXPECT_EQ(worker.spawns(), 1);
    EXPECT_TRUE(agent.isLinked());
    EXPECT_EQ(worker.postedTexts(),
              (std::vector<std::string>{"SelectDeviceSetWorkerMessage(DeviceSet.controllers, true)",
                                        "StartPollingWorkerMessage"}));
}

TEST_F(ScriptedWorkerTest, PlaysAConnectedDeviceWithItsZonesAndSceneStates) {
    const std::unique_ptr<Device> device = makeDevice(DeviceIdentifier::talvo11A);
    // Clears the link messages, so that only the ones the connection causes are compared.
    worker.clearPosted();
    worker.playConnectedDevice(
        *device, {{"Stage", {{1, "Intro"}, {2, "Finale & <bows>"}}}, {"Foyer", {{3, "Walk-in"}}}});

    ASSERT_NE(notifiers.currentDevice.value(), nullptr);
    EXPECT_EQ(notifiers.currentDevice.value()->serial(), 4242);
    EXPECT_EQ(notifiers.currentDevice.value()->name(), "Stage");
    EXPECT_EQ(agent.device(), notifiers.currentDevice.value());
    EXPECT_EQ(zoneLines(), (std::vector<std::string>{"Stage: 1/0 Intro 2/0 Finale & <bows>",
                                                     "Foyer: 3/1 Walk-in"}));
    // The show map asked for, then a status request for each of its scenes.
    EXPECT_EQ(worker.postedTexts(),
              (std::vector<std::string>{"LoadShowMapWorkerMessage(Show1/show_map.xml)",
                                        "TX SceneStatusTXMessage", "TX SceneStatusTXMessage",
                                        "TX SceneStatusTXMessage"}));

    // A status for scene index 2 updates only that scene. Its dimmer of 32768 out of 65535 shows
    // as 50.
    worker.playStatus(std::make_shared<SceneStatusRXMessage>(
        DeviceIdentifier::talvo11A, 2,
        std::vector<StatusItem>{SceneStateStatusItem{SceneState::running}, DimmerStatusItem{32768},
                                PriorityStatusItem{101}}));
    const Zone& first = notifiers.zones.value()->at(0);
    ASSERT_TRUE(first.scenes[1].state);
    EXPECT_EQ(first.scenes[1].state->playState, SceneState::running);
    EXPECT_EQ(first.scenes[1].state->dimmer, 50);
    ASSERT_TRUE(first.scenes[0].state);
    // The scene that got no status still holds a state, with play state stopped.
    EXPECT_EQ(first.scenes[0].state->playState, SceneState::stopped);

    // A disconnect clears both the current device and the zone list.
    worker.playDisconnected();
    EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
    EXPECT_TRUE(notifiers.zones.value()->empty());
}

TEST_F(ScriptedWorkerTest, AnswersConnectRequestsWhenAsked) {
    const std::unique_ptr<Device> device = makeDevice(DeviceIdentifier::talvo11A);
    // The answer is set up before the connect request, so the worker can reply to it with these
    // zones.
    worker.answerConnects({{"Stage", {{1, "Intro"}}}});
    worker.clearPosted();
    // The call goes through the ControllerAgent interface.
    static_cast<ControllerAgent&>(agent).connectLocal(*device);
    ScriptedWorker::settle();

    ASSERT_EQ(worker.postedOf<ConnectLocalWorkerMessage>().size(), 1U);
    // The connect request was made without a password.
    EXPECT_EQ(worker.postedOf<ConnectLocalWorkerMessage>()[0]->password, std::nullopt);
    ASSERT_NE(notifiers.currentDevice.value(), nullptr);
    EXPECT_EQ(zoneLines(), std::vector<std::string>{"Stage: 1/0 Intro"});

    agent.disconnect(DisconnectCause::asked);
    ScriptedWorker::settle();
    EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
}

}  // namespace
}  // namespace qr
