#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "device/model/DeviceCreator.hpp"
#include "support/Hex.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/RealAgent.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace qr::test;

const std::string kKey = "LabKey-01234567";

// One zone "Stage" with scenes 1 to 3, as a Talvo 11 writes its show map.
Bytes showMap() {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><root><showName>Show1</showName>)"
        R"(<timestamp>2024-05-01T10:00:00</timestamp><UUID>0b5e</UUID>)"
        R"(<wrbversion>3</wrbversion><software>4.2</software><channelCount>512</channelCount>)"
        R"(<Scenes>)";
    for (int i = 1; i <= 3; ++i) {
        xml += R"(<SceneEntry index=")" + std::to_string(i) + R"("><Scene name="Scene )" +
               std::to_string(i) + R"(" affectedPage="0"/></SceneEntry>)";
    }
    xml += R"(</Scenes><Pages><PageEntry index="0"><Page name="Main" affectedZone="0" )"
           R"(userActionAllowed="yes"><Synchronisation enabled="no"/></Page></PageEntry></Pages>)"
           R"(<Zones><ZoneEntry index="0"><Zone name="Stage"/></ZoneEntry></Zones></root>)";
    return ascii(xml);
}

class AgentZonesLab : public ::testing::Test {
protected:
    LabHost host{1};
    SimIdentity identity{.identifier = DeviceIdentifier::talvo11A, .serial = 1111, .name = "Stage"};
    HostedSimController sim{host, identity};
    LogCapture log;
    RealAgent real{kKey};
    AppStateNotifiers& notifiers = real.notifiers;
    std::unique_ptr<ControllerRemoteAgent>& agent = real.agent;
    int flips = 0;
    Subscription flipToken = notifiers.scenesChanged.addListener([this] { ++flips; });

    std::vector<Zone>& zones() { return *notifiers.zones.value(); }
};

TEST_F(AgentZonesLab, ConnectToLiveSceneStates) {
    installLogin(*sim, {.key = kKey});
    auto served = installFileServer(*sim, {.content = showMap()});
    // Scene status request: message id, 1, length, scene. The reply says
    // the scene runs at half its dimmer.
    sim->onFrame(OpCode::sceneStatus, [](const SimFrame& frame) {
        const Bytes body = frame.body();
        if (body.size() < 14) {
            return std::vector<Bytes>{};
        }
        const Bytes scene(body.begin() + 12, body.begin() + 14);
        return std::vector<Bytes>{simFrame(
            DeviceIdentifier::talvo11A, 0x010B,
            hex("01 00 00 00 00 00 00 00  01 00  24 00") + scene + hex("02  00 00  01 00 80"))};
    });

    agent->start();
    ASSERT_TRUE(waitUntil([&] { return notifiers.pollingActive.value(); }));
    const auto device = DeviceCreator::createDevice(identity.identifier, identity.firmwareVersion,
                                                    identity.name, identity.serial,
                                                    host.hostAddress(), {.port = identity.tcpPort});
    ASSERT_NE(device, nullptr);
    agent->connectLocal(*device, std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return !zones().empty(); })) << served->firstRequests;
    ASSERT_EQ(zones().size(), 1U);
    EXPECT_EQ(zones()[0].name, "Stage");
    ASSERT_EQ(zones()[0].scenes.size(), 3U);
    for (const ZoneScene& scene : zones()[0].scenes) {
        ASSERT_TRUE(scene.state);
        // A first connection makes every scene a favourite.
        EXPECT_EQ(scene.state->isFavourite, true) << "favourites read in before publishing";
    }

    const auto allRunning = [&] {
        return std::all_of(
            zones()[0].scenes.begin(), zones()[0].scenes.end(), [](const ZoneScene& s) {
                return s.state->playState == SceneState::running && s.state->dimmer == 50;
            });
    };
    ASSERT_TRUE(waitUntil(allRunning));
    EXPECT_GE(flips, 3) << "one flip per merged reply";
    ASSERT_TRUE(notifiers.activeSceneState.value());
    EXPECT_EQ(notifiers.activeSceneState.value()->dimmer, 50);

    std::vector<std::string> asked;
    for (const SimFrame& frame : sim->frames()) {
        if (frame.hasCode(OpCode::sceneStatus)) {
            const Bytes body = frame.body();
            asked.push_back(toHex(Bytes(body.begin() + 12, body.end())));
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"01 00", "02 00", "03 00"}));
}

// A show map over the size the engine accepts is given up there; the user
// must hear of it as of any show map that cannot be used, and not be left
// waiting for zones.
TEST_F(AgentZonesLab, AShowMapTooLargeToDownloadShowsTheShowError) {
    installLogin(*sim, {.key = kKey});
    // 8193 full blocks: 4 MiB and 512 bytes. One block a round trip would take
    // minutes here, so the controller sends them 64 at a time, answering one
    // request of each run of 64.
    constexpr int blockCount = 8193;
    constexpr int burst = 64;
    Bytes block = ascii("Show1/show_map.xml") + zeros(14) + hex("01 00 00 02 00 00");
    block.resize(block.size() + 512, ' ');
    const Bytes frame = simFrame(DeviceIdentifier::talvo11A, 32, block);
    auto requests = std::make_shared<std::atomic<int>>(0);
    auto sent = std::make_shared<std::atomic<int>>(0);
    sim->onFrame(OpCode::readFile, [requests, sent, frame](const SimFrame&) {
        std::vector<Bytes> out;
        if ((*requests)++ % burst == 0) {
            for (int i = 0; i < burst && *sent < blockCount; ++i, ++*sent) {
                out.push_back(frame);
            }
        }
        return out;
    });
    std::vector<PopupMessage> popups;
    Subscription popupToken = notifiers.popupMessage.addListener(
        [&] { popups.push_back(*notifiers.popupMessage.value()); });

    agent->start();
    ASSERT_TRUE(waitUntil([&] { return notifiers.pollingActive.value(); }, 8000));
    const auto device = DeviceCreator::createDevice(identity.identifier, identity.firmwareVersion,
                                                    identity.name, identity.serial,
                                                    host.hostAddress(), {.port = identity.tcpPort});
    ASSERT_NE(device, nullptr);
    agent->connectLocal(*device, std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return !popups.empty(); }, 30000))
        << *sent << " blocks sent, " << *requests << " requests";
    ASSERT_EQ(popups.size(), 1U);
    EXPECT_EQ(popups[0].title, "Show error");
    EXPECT_EQ(popups[0].text, "A problem occurred while reading show.");
    EXPECT_EQ(*sent, blockCount);
    EXPECT_TRUE(log.contains("exceeds 4194304 bytes; download dropped"));
    EXPECT_TRUE(zones().empty());

    // Its OK disconnects, as for a show map that does not read.
    ASSERT_TRUE(popups[0].action);
    popups[0].action();
    ASSERT_TRUE(waitUntil([&] { return notifiers.currentDevice.value() == nullptr; }, 8000));
    EXPECT_TRUE(zones().empty());
}

}  // namespace
}  // namespace qr
