/*
 * Tests the built-in zone lists, the scaling of remote scene values, and how the controller agent
 * handles zones, scene states, status requests and cloud events. The agent runs in the
 * AgentHarness fixture with a fake spawner. Worker messages reach it through agentPort and are
 * delivered by drain, while its own posts land in the harness's capture list. AgentZones adds a
 * clock that only the test moves, for the agent's timers, plus helpers that post received frames,
 * remote events and scene-name records; sent() renders the capture list as strings for comparison.
 * Every AgentZones test links the agent in SetUp and starts with an empty capture list.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AgentHarness.hpp"
#include "core/AgentZones.hpp"
#include "core/favourites/FavouritesRepository.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "support/Hex.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace std::chrono_literals;
using test::AgentHarness;
using test::createDevice;
using test::hex;
using test::LogCapture;

// The agent with its steps in reach of the tests.
class ZoneAgent : public ControllerRemoteAgent {
public:
    using ControllerRemoteAgent::applySceneStateUpdate;
    using ControllerRemoteAgent::applyZones;
    using ControllerRemoteAgent::ControllerRemoteAgent;
    using ControllerRemoteAgent::requestInitialStatus;
    using ControllerRemoteAgent::sceneNamesTimerActive;
    using ControllerRemoteAgent::sceneNamesWaiting;
};

// A runtime state with only the play state and `extras` empty extra-colour slots set; the tests
// compare whole states against it, so every other field keeps its default.
SceneRuntimeState stateOf(SceneState play, int extras = 0) {
    SceneRuntimeState state;
    state.playState = play;
    state.extraColours = emptyExtraColourValues(extras);
    return state;
}

// A scene named "S" plus its number, in zone 0, always carrying a state, which st() relies on. For
// example, scene(3, running) is "S3" with sceneIndex 3.
ZoneScene scene(int index, SceneState play = SceneState::stopped, int extras = 0) {
    return ZoneScene{.name = "S" + std::to_string(index),
                     .sceneIndex = index,
                     .zoneIndex = 0,
                     .state = stateOf(play, extras)};
}

// Builds a zone by name and replaces its scene list, leaving any other zone fields as the Zone
// constructor sets them.
Zone zone(std::string name, std::vector<ZoneScene> scenes) {
    Zone z(std::move(name));
    z.scenes = std::move(scenes);
    return z;
}

// The scene names of a zone in list order, so a test can compare order and content in one
// assertion.
std::vector<std::string> names(const Zone& z) {
    std::vector<std::string> out;
    for (const ZoneScene& s : z.scenes) {
        out.push_back(s.name);
    }
    return out;
}

// ---- Built-in zones ---------------------------------------------------------

TEST(DefaultZones, BrondOnePagesRunAcrossTheZones) {
    // An empty sender: Brond U1 needs no name request, and the test below checks nothing through
    // it.
    const std::optional<std::vector<Zone>> zones =
        buildDefaultZones(DeviceIdentifier::brondU1, 7, {});
    ASSERT_TRUE(zones);
    // Five zones of 40 scenes, so the scene numbers 1 to 200 are spread over them.
    ASSERT_EQ(zones->size(), 5U);
    const std::vector<std::string> zoneNames{"A", "B", "C", "D", "E"};
    for (std::size_t z = 0; z < 5; ++z) {
        const Zone& each = (*zones)[z];
        EXPECT_EQ(each.name, zoneNames[z]);
        ASSERT_EQ(each.scenes.size(), 40U);
        EXPECT_TRUE(each.pages.empty());
        // Within every zone the names restart at "1". The zone index is the zone's position, and
        // every built-in scene is stopped and marked modified.
        for (std::size_t i = 0; i < 40; ++i) {
            EXPECT_EQ(each.scenes[i].name, std::to_string(i + 1));
            EXPECT_EQ(each.scenes[i].zoneIndex, static_cast<int>(z));
            ASSERT_TRUE(each.scenes[i].state);
            EXPECT_TRUE(each.scenes[i].state->modified);
            EXPECT_EQ(each.scenes[i].state->playState, SceneState::stopped);
        }
    }
    // Zone "B", page 2: names 9..16, scene numbers 49..56.
    const Zone& b = (*zones)[1];
    // The checked numbers fit p*40 + z*8 + k + 1 for page p counted from 0, zone position z and
    // button k. For zone B (z=1) on its second page (p=1) this gives 40+8+1 = 49 up to 56, with
    // names running on from 9.
    for (int k = 0; k < 8; ++k) {
        const ZoneScene& s = b.scenes[static_cast<std::size_t>(8 + k)];
        EXPECT_EQ(s.name, std::to_string(9 + k));
        EXPECT_EQ(s.sceneIndex, 49 + k);
    }
    // The ends of the whole range: zone A, first button gives 1; zone E, last button gives 4*40 +
    // 4*8 + 8 = 200.
    EXPECT_EQ((*zones)[0].scenes[0].sceneIndex, 1);
    EXPECT_EQ((*zones)[4].scenes[39].sceneIndex, 200);
}

TEST(DefaultZones, ByIdentifierAndFirmware) {
    // zoneNames empty means no built-in list at all. askedFirmware set means exactly one
    // SceneNamesTXMessage must go out carrying that firmware; otherwise nothing may be sent.
    struct Case {
        DeviceIdentifier identifier;
        int firmware;
        std::optional<std::vector<std::string>> zoneNames;
        std::size_t scenesPerZone;
        bool modified;
        std::optional<int> askedFirmware;
    };
    // The firmware decides between built-in names and asking the device. Talvo 10A at 99 gets 99
    // built-in scenes, but at 100 it gets an empty "Global" zone plus a request. Brond 5A gets 36
    // at 99 and asks at 120. Pommerix, Zelvane and Talvo 11A get no list.
    const std::vector<Case> cases{
        {DeviceIdentifier::talvo7B, 7, std::vector<std::string>{"A", "B", "C", "D", "E"}, 50, true,
         std::nullopt},
        {DeviceIdentifier::brond5A, 99, std::vector<std::string>{"Global"}, 36, false,
         std::nullopt},
        {DeviceIdentifier::talvo10A, 99, std::vector<std::string>{"Global"}, 99, false,
         std::nullopt},
        {DeviceIdentifier::talvo10A, 100, std::vector<std::string>{"Global"}, 0, false, 100},
        {DeviceIdentifier::brond5A, 120, std::vector<std::string>{"Global"}, 0, false, 120},
        {DeviceIdentifier::pommerix, 120, std::nullopt, 0, false, std::nullopt},
        {DeviceIdentifier::zelvane, 7, std::nullopt, 0, false, std::nullopt},
        {DeviceIdentifier::talvo11A, 7, std::nullopt, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.text() + " firmware " + std::to_string(c.firmware));
        std::vector<TXMessagePtr> sent;
        // The sender lambda collects every message the builder sends, so the request can be
        // inspected after the call.
        const auto zones = buildDefaultZones(c.identifier, c.firmware,
                                             [&](TXMessagePtr m) { sent.push_back(std::move(m)); });
        ASSERT_EQ(zones.has_value(), c.zoneNames.has_value());
        if (c.askedFirmware) {
            ASSERT_EQ(sent.size(), 1U);
            // The request must be a SceneNamesTXMessage; a plain null check after the cast proves
            // its class.
            const auto* ask = dynamic_cast<const SceneNamesTXMessage*>(sent[0].get());
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->firmwareVersion(), *c.askedFirmware);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        if (!zones) {
            continue;
        }
        std::vector<std::string> zoneNames;
        for (const Zone& z : *zones) {
            zoneNames.push_back(z.name);
            // Every zone of a case holds the same number of scenes, numbered and named from 1,
            // with no extra colours and the case's modified flag.
            ASSERT_EQ(z.scenes.size(), c.scenesPerZone);
            for (std::size_t i = 0; i < z.scenes.size(); ++i) {
                EXPECT_EQ(z.scenes[i].name, std::to_string(i + 1));
                EXPECT_EQ(z.scenes[i].sceneIndex, static_cast<int>(i + 1));
                EXPECT_EQ(z.scenes[i].state->modified, c.modified);
                EXPECT_TRUE(z.scenes[i].state->extraColours.empty());
            }
        }
        EXPECT_EQ(zoneNames, *c.zoneNames);
    }
}

TEST(DefaultZones, SceneNameRecords) {
    // A name record with a scene number and a name becomes a stopped scene in zone 0 with an empty
    // extra-colour list.
    const auto named =
        sceneFromNameRecord(SceneNameRXMessage(DeviceIdentifier::brond5A, 7, "Intro"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "Intro");
    EXPECT_EQ(named->sceneIndex, 7);
    EXPECT_EQ(named->zoneIndex, 0);
    EXPECT_EQ(named->state, stateOf(SceneState::stopped));
    // Index 0xFFFF, which the agent test below sends as the end record, a missing name, or a
    // missing index all give no scene.
    EXPECT_FALSE(
        sceneFromNameRecord(SceneNameRXMessage(DeviceIdentifier::brond5A, 0xFFFF, "Intro")));
    EXPECT_FALSE(
        sceneFromNameRecord(SceneNameRXMessage(DeviceIdentifier::brond5A, 7, std::nullopt)));
    EXPECT_FALSE(sceneFromNameRecord(
        SceneNameRXMessage(DeviceIdentifier::brond5A, std::nullopt, std::nullopt)));
}

// ---- Remote scene values ----------------------------------------------------

TEST(RemoteSceneValues, ScalesRoundHalvesAwayFromZero) {
    // Each case pairs a scaling function with an input and the expected result, so one loop covers
    // all three scales.
    struct Case {
        int (*scale)(int);
        int in;
        int out;
    };
    // The 16-bit percent scale divides by 65535 and rounds half away from zero: 32767 gives
    // 49.998, so 50; 327 gives 0.499, so 0; 328 gives 0.5005, so 1. Speed divides by 60: 30 gives
    // 0.5, so 1; 90 gives 1.5, so 2; -30 gives -1. The 8-bit scale divides by 257: 129 gives
    // 0.502, so 1; 32768 gives 127.5, so 128.
    const std::vector<Case> cases{
        {scale16BitToPercent, 0, 0},      {scale16BitToPercent, 65535, 100},
        {scale16BitToPercent, 32767, 50}, {scale16BitToPercent, 327, 0},
        {scale16BitToPercent, 328, 1},    {speedToPercent, 30, 1},
        {speedToPercent, 29, 0},          {speedToPercent, 6000, 100},
        {speedToPercent, 90, 2},          {speedToPercent, -30, -1},
        {scale16BitTo8Bit, 65535, 255},   {scale16BitTo8Bit, 128, 0},
        {scale16BitTo8Bit, 129, 1},       {scale16BitTo8Bit, 32768, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scale(c.in), c.out) << c.in;
    }
}

TEST(RemoteSceneValues, UpdatesFromAScenesEvent) {
    const auto device =
        createDevice(DeviceIdentifier::talvo11A, 7, {.remote = true, .remoteId = "cloud-1"});
    // At least two extra colours are needed, because the event below sets indices 0 and 1.
    const int n = static_cast<int>(device->extraColourNames().size());
    ASSERT_GE(n, 2);
    // Per entry: scene number, then play state, dimmer, speed, priority, colour list and extra
    // colours by index, in the order the assertions below read them back.
    const ScenesStatusEvent event({
        {3,
         {SceneState::running,
          65535,
          3000,
          0xFFFF,
          {65535, 0, 32768},
          {{0, 32768}, {1, std::nullopt}}}},
        {4, {SceneState::paused, 0, 0, 101, {65535, 0}, {}}},
    });
    // One update per entry, in the event's order.
    const std::vector<SceneStateUpdate> updates = sceneStateUpdatesFromRemoteEvent(*device, event);
    ASSERT_EQ(updates.size(), 2U);

    // A scenes event names no zone, so the update applies by scene number alone.
    EXPECT_EQ(updates[0].zoneIndex, std::nullopt);
    EXPECT_EQ(updates[0].sceneIndex, 3);
    const SceneRuntimeState& a = updates[0].state;
    EXPECT_EQ(a.playState, SceneState::running);
    // Dimmer 65535 scales to 100 and speed 3000 to 3000/60 = 50.
    EXPECT_EQ(a.dimmer, 100);
    EXPECT_EQ(a.speed, 50);
    EXPECT_EQ(a.priority, std::nullopt) << "0xFFFF is no priority";
    // A three-item colour list scales each item to 8 bits (65535, 0, 32768 give FF, 00, 80) under
    // an opaque FF alpha byte.
    EXPECT_EQ(a.colour, 0xFFFF0080U);
    EXPECT_EQ(a.saturation, std::nullopt);
    EXPECT_FALSE(a.modified);
    // Extra index 0 at 32768 is 50 percent; index 1 without a value becomes 0; the rest stay empty
    // as emptyExtraColourValues leaves them.
    std::vector<ExtraColourValue> extras = emptyExtraColourValues(n);
    extras[0].value = 50;
    extras[1].value = 0;
    EXPECT_EQ(a.extraColours, extras);

    // The second entry keeps priority 101, its two-item colour list gives no colour, and its empty
    // extras list leaves every slot empty.
    const SceneRuntimeState& b = updates[1].state;
    EXPECT_EQ(b.priority, 101);
    EXPECT_EQ(b.colour, std::nullopt) << "a colour list of two items is no colour";
    EXPECT_EQ(b.extraColours, emptyExtraColourValues(n));
}

// ---- The agent --------------------------------------------------------------

class AgentZones : public AgentHarness {
protected:
    // The wait for the first scene name; NoFirstNameInTimeShowsScenesError checks that it fires at
    // exactly this span.
    static constexpr auto limit = 60ms;
    // The gap between paced Brond 3 status requests, checked in BrondThreeStatusIsPaced.
    static constexpr auto spacing = 12ms;
    // The agent's waits run on a clock that only the test moves.
    test::ManualScheduler time{0};
    // Members initialize in declaration order, so the clock and the harness's notifiers already
    // exist when the agent is built with them.
    ZoneAgent agent{notifiers, fakeSpawner(), nullptr, AgentTimings{limit, spacing}, time};
    std::unique_ptr<Device> device;
    // One entry per popupMessage notification, holding the value at that moment, so a test counts
    // popups by the vector's size and reads their title, text and action.
    std::vector<std::optional<PopupMessage>> popups;
    Subscription popupToken = notifiers.popupMessage.addListener(
        [this] { popups.push_back(notifiers.popupMessage.value()); });

    // Whatever the agent posts while linking is dropped, so each test sees only its own posts.
    void SetUp() override {
        link(agent);
        posted.clear();
    }

    // The fixture keeps the device, because the connect event carries only a raw pointer that the
    // agent goes on using.
    void connect(std::unique_ptr<Device> d) {
        device = std::move(d);
        report(Event::deviceConnected, device.get());
    }
    // The one "Show error" of an unusable show map: its OK disconnects, and
    // no zones were published.
    void expectOneShowErrorThatDisconnects() {
        // Exactly one popup, its action present, and the disconnect only after that action runs.
        ASSERT_EQ(popups.size(), 1U);
        EXPECT_EQ(popups[0]->title, "Show error");
        EXPECT_EQ(popups[0]->text, "A problem occurred while reading show.");
        ASSERT_TRUE(popups[0]->action);
        popups[0]->action();
        EXPECT_EQ(sent(), std::vector<std::string>{"DisconnectWorkerMessage"});
        EXPECT_TRUE(zones().empty());
    }
    // Moves the agent's clock and runs what came due.
    void elapse(std::chrono::milliseconds span) {
        // Moving the clock makes the due timers fire; the drain then delivers what they posted.
        time.advance(span.count());
        drain();
    }
    void rx(RXMessagePtr message) {
        // Wraps a received frame the way the worker would report it.
        agentPort.post(std::make_shared<RXWorkerMessage>(std::move(message)));
        drain();
    }
    void remote(RemoteEventPtr event) {
        agentPort.post(std::make_shared<RemoteEventWorkerMessage>(std::move(event)));
        drain();
    }
    void nameRecord(std::optional<std::uint16_t> index, std::optional<std::string> name) {
        // A missing index or name stands for a record lacking that field; both missing is a record
        // the agent must ignore outside a wait.
        rx(std::make_shared<SceneNameRXMessage>(device->identifier(), index, std::move(name)));
    }
    // The posted messages: TX messages by class name, the others by text.
    std::vector<std::string> sent() {
        // Drains first, so posts made by queued events are counted too.
        drain();
        std::vector<std::string> out;
        for (const auto& m : posted) {
            if (const auto* t = dynamic_cast<const TXWorkerMessage*>(m.get())) {
                // A TX message with a key is rendered as "Class key"; without one, as the bare
                // class name.
                out.push_back(std::string(t->message->className()) + (t->key ? " " + *t->key : ""));
            } else if (const auto* r = dynamic_cast<const RemoteRequestWorkerMessage*>(m.get())) {
                // Remote requests show by event name, for example "remote
                // remoteControl::readZoneMap".
                out.push_back("remote " + r->request->toMessage().event);
            } else {
                out.push_back(m->text());
            }
        }
        return out;
    }
    // Dereferences the published list without a check, so a test that calls it relies on a list
    // being there; after a disconnect it is an empty one.
    std::vector<Zone>& zones() { return *notifiers.zones.value(); }
    // The scene's state is dereferenced unchecked; scenes made with scene() always carry one.
    SceneRuntimeState& st(std::size_t z, std::size_t i) { return *zones()[z].scenes[i].state; }
    void publish(std::vector<Zone> list) {
        // Publishes through applyZones directly, bypassing the device's own zone source, so a test
        // picks its zones.
        agent.applyZones(std::move(list));
        drain();
    }
};

TEST_F(AgentZones, StatusEventTable) {
    // Captures the log so the agent's log lines can be checked at the end.
    LogCapture log;
    const auto tcp = createDevice(DeviceIdentifier::talvo10A);
    const auto udp = createDevice(DeviceIdentifier::brondU1);
    std::vector<std::string> events;
    Subscription token = notifiers.statusEvent.addListener(
        [&] { events.push_back(notifiers.statusEvent.value().text()); });
    int passwordRequests = 0;
    Subscription pw = notifiers.passwordRequest.addListener([&] { ++passwordRequests; });

    report(Event::pollingStarted);
    EXPECT_TRUE(notifiers.pollingActive.value());
    report(Event::pollingFinished);
    EXPECT_FALSE(notifiers.pollingActive.value());
    report(Event::probingStarted);
    // Brond U1 is not a TCP device, so probing it leaves probedDevice empty; the Talvo 10A report
    // then sets it with port 2431.
    report(Event::probedDevice, udp.get());
    EXPECT_FALSE(notifiers.probedDevice.value()) << "only TCP devices are probed";
    report(Event::probedDevice, tcp.get());
    ASSERT_TRUE(notifiers.probedDevice.value());
    EXPECT_EQ(notifiers.probedDevice.value()->second, 2431);
    // A connecting event without a device leaves connectingDevice null but is still announced as a
    // status event.
    report(Event::deviceConnecting);
    EXPECT_EQ(notifiers.connectingDevice.value(), nullptr);
    report(Event::deviceConnecting, tcp.get());
    ASSERT_NE(notifiers.connectingDevice.value(), nullptr);
    // An error event with an empty third argument is logged as "null", as the first log check
    // below shows.
    agentPort.post(std::make_shared<EventWorkerMessage>(Event::error, nullptr, std::nullopt));
    report(Event::errorTimeout);
    // Only the invalid-password report that names a device asks for a password, so the count is 1
    // after the two reports; both are still announced.
    report(Event::responseStatusInvalidLoginPassword);
    report(Event::responseStatusInvalidLoginPassword, tcp.get());
    report(Event::responseStatusNoError, tcp.get());
    EXPECT_EQ(passwordRequests, 1);
    // probingStarted, probedDevice and responseStatusNoError give no status events; all other
    // reports appear once each, in order.
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "Event.pollingStarted", "Event.pollingFinished", "Event.deviceConnecting",
                  "Event.error", "Event.errorTimeout", "Event.responseStatusInvalidLoginPassword",
                  "Event.responseStatusInvalidLoginPassword"}));
    EXPECT_TRUE(log.contains("E ControllerRemoteAgent : Error from remote agent: null"));
    EXPECT_TRUE(log.contains("I ControllerRemoteAgent : pollingStarted"));
    EXPECT_TRUE(log.contains("I ControllerRemoteAgent : pollingFinished"));
}

TEST_F(AgentZones, ZoneSourceAndRangesByDevice) {
    // Per device: the posts made on connecting, the dimmer and extra-colour ranges published, and
    // how many zones appear at once.
    struct Case {
        std::unique_ptr<Device> device;
        std::vector<std::string> expected;
        std::optional<int> dimmerRange;
        std::optional<int> extraRange;
        std::size_t zoneCount;
    };
    std::vector<Case> cases;
    // A cloud Talvo 11 asks the service for its zone map; Brond 3A and Talvo 11B load the show map
    // file; Talvo 10A at firmware 99 asks for zone status with one built-in zone; Brond U1 asks
    // for its LED states with five zones; Pommerix and Zelvane send nothing and publish no ranges.
    cases.push_back({createDevice(DeviceIdentifier::talvo11A, 7, {.remote = true, .remoteId = "c"}),
                     {"remote remoteControl::readZoneMap"},
                     100,
                     100,
                     0});
    cases.push_back({createDevice(DeviceIdentifier::brond3A),
                     {"LoadShowMapWorkerMessage(Show1/show_map.xml)"},
                     200,
                     600,
                     0});
    cases.push_back({createDevice(DeviceIdentifier::talvo11B),
                     {"LoadShowMapWorkerMessage(Show1/show_map.xml)"},
                     100,
                     100,
                     0});
    cases.push_back(
        {createDevice(DeviceIdentifier::talvo10A, 99), {"ZoneStatusTXMessage"}, 100, 100, 1});
    cases.push_back(
        {createDevice(DeviceIdentifier::brondU1), {"Brond1LedStatesTXMessage"}, 100, 100, 5});
    cases.push_back({createDevice(DeviceIdentifier::pommerix), {}, std::nullopt, std::nullopt, 0});
    cases.push_back({createDevice(DeviceIdentifier::zelvane), {}, std::nullopt, std::nullopt, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.device->identifier().text());
        // Each case starts disconnected, with both ranges reset and no posts, so a value left by
        // the previous device cannot pass for this one.
        report(Event::deviceDisconnected);
        notifiers.dimmerRange.reset();
        notifiers.extraColourRange.reset();
        posted.clear();
        connect(std::move(c.device));
        EXPECT_EQ(sent(), c.expected);
        // The published current device is the agent's own.
        EXPECT_EQ(notifiers.currentDevice.value().get(), agent.device().get());
        EXPECT_EQ(notifiers.dimmerRange, c.dimmerRange);
        EXPECT_EQ(notifiers.extraColourRange, c.extraRange);
        EXPECT_EQ(zones().size(), c.zoneCount);
    }
}

TEST_F(AgentZones, DisconnectClearsTheConnectionsState) {
    connect(createDevice(DeviceIdentifier::talvo10A, 99));
    ASSERT_EQ(zones().size(), 1U);
    // Kept to check that the disconnect publishes a new list object rather than emptying the
    // shared one.
    const SharedList<Zone> before = notifiers.zones.value();
    // Values that the disconnect must clear.
    notifiers.lastDeviceStatus.setValue(std::make_shared<SceneNameRXMessage>(
        DeviceIdentifier::talvo10A, std::nullopt, std::nullopt));
    notifiers.activeSceneState.setValue(stateOf(SceneState::running));
    std::vector<std::string> events;
    Subscription token = notifiers.statusEvent.addListener(
        [&] { events.push_back(notifiers.statusEvent.value().text()); });
    // A shutdown counts as a disconnect: one status event, and every per-connection value is
    // reset.
    report(Event::shutdown);
    EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
    EXPECT_TRUE(zones().empty());
    EXPECT_NE(notifiers.zones.value(), before) << "a new list, the old one left to its holders";
    EXPECT_EQ(notifiers.lastDeviceStatus.value(), nullptr);
    EXPECT_FALSE(notifiers.activeSceneState.value());
    EXPECT_EQ(events, std::vector<std::string>{"Event.deviceDisconnected"});
}

TEST_F(AgentZones, ShowMapFileGivesZonesWithStatesOrAnError) {
    connect(createDevice(DeviceIdentifier::talvo11A));
    posted.clear();
    // The other file is ignored; only the show map is parsed, and two bytes are no show map.
    agentPort.post(std::make_shared<FileWorkerMessage>("Show1/other.xml", Bytes{1, 2}));
    agentPort.post(std::make_shared<FileWorkerMessage>("Show1/show_map.xml", Bytes{1, 2}));
    drain();
    expectOneShowErrorThatDisconnects();
}

// A show map of one zone named `zoneName` with `scenes` scenes.
Bytes oneZoneShow(const std::string& zoneName, int scenes) {
    // Every scene E element gets index 1 to `scenes` and points at zone 0, which is the only zone.
    // For example, scenes = 2 gives two E elements, indices 1 and 2.
    std::string xml = "<root><Scenes>";
    for (int i = 1; i <= scenes; ++i) {
        xml += R"(<E index=")" + std::to_string(i) + R"("><Scene name="S" affectedZone="0"/></E>)";
    }
    xml += R"(</Scenes><Zones><E index="0"><Zone name=")" + zoneName + R"("/></E></Zones></root>)";
    return Bytes(xml.begin(), xml.end());
}

// A show beyond any real one is refused as an unusable file is; up to the
// limits it shows.
TEST_F(AgentZones, AShowMapBeyondTheLimitsOfARealShowGivesTheShowError) {
    struct Case {
        const char* what;
        std::string zoneName;
        int scenes;
        bool shown;
    };
    // Each limit is tested at its edge: 2000 scenes and a 256-character name show, while one more
    // of either gives the show error.
    const Case cases[] = {
        {"2,000 scenes in a zone", "Stage", 2000, true},
        {"2,001 scenes in a zone", "Stage", 2001, false},
        {"a name of 256 characters", std::string(256, 'n'), 1, true},
        {"a name of 257 characters", std::string(257, 'n'), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Popups are cleared per case, so expectOneShowErrorThatDisconnects counts only this
        // case's popup.
        popups.clear();
        connect(createDevice(DeviceIdentifier::talvo11A));
        posted.clear();
        LogCapture log;
        agentPort.post(std::make_shared<FileWorkerMessage>("Show1/show_map.xml",
                                                           oneZoneShow(c.zoneName, c.scenes)));
        drain();
        if (c.shown) {
            EXPECT_TRUE(popups.empty());
            ASSERT_EQ(zones().size(), 1U);
            EXPECT_EQ(zones()[0].name, c.zoneName);
            EXPECT_EQ(zones()[0].scenes.size(), static_cast<std::size_t>(c.scenes));
        } else {
            expectOneShowErrorThatDisconnects();
        }
        // The disconnect resets the agent before the next case connects again.
        report(Event::deviceDisconnected, device.get());
    }
}

TEST_F(AgentZones, AShowMapTheEngineGaveUpGivesTheSameError) {
    connect(createDevice(DeviceIdentifier::talvo11A));
    posted.clear();
    // A failed load of another file raises nothing.
    agentPort.post(FileWorkerMessage::failed("Show1/other.xml"));
    drain();
    EXPECT_TRUE(popups.empty()) << "only the show map is waited for";
    agentPort.post(FileWorkerMessage::failed("Show1/show_map.xml"));
    drain();
    expectOneShowErrorThatDisconnects();
}

TEST_F(AgentZones, SceneNamesArePublishedAtTheEndRecord) {
    // Talvo 10A at firmware 100 has no built-in names, so connecting asks the device for them.
    connect(createDevice(DeviceIdentifier::talvo10A, 100));
    EXPECT_EQ(sent(), std::vector<std::string>{"SceneNamesTXMessage"});
    const auto* ask = dynamic_cast<const TXWorkerMessage*>(posted.at(0).get());
    const Bytes frame = ask->message->encode(DeviceIdentifier::talvo10A);
    ASSERT_GE(frame.size(), 4U);
    EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), hex("64 00 20 00")) << "firmware 100, then 32";
    EXPECT_TRUE(zones().empty()) << "nothing before the end record";
    posted.clear();
    // The first record stops the first-name timer; later records have no deadline.
    nameRecord(1, "Intro");
    EXPECT_FALSE(agent.sceneNamesTimerActive()) << "the limit covers only the first record";
    // Twice the limit passes with no error popup, since the timer stopped at the first record.
    elapse(2 * limit);
    nameRecord(2, "Finale");
    EXPECT_TRUE(zones().empty());
    // The end record publishes the names gathered so far, in arrival order, as one "Global" zone,
    // and then asks for zone status.
    nameRecord(0xFFFF, std::nullopt);
    ASSERT_EQ(zones().size(), 1U);
    EXPECT_EQ(zones()[0].name, "Global");
    ASSERT_EQ(names(zones()[0]), (std::vector<std::string>{"Intro", "Finale"}));
    // The scene number comes from the record's index.
    EXPECT_EQ(zones()[0].scenes[1].sceneIndex, 2);
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(sent(), std::vector<std::string>{"ZoneStatusTXMessage"});
    EXPECT_FALSE(agent.sceneNamesWaiting());
}

TEST_F(AgentZones, NoFirstNameInTimeShowsScenesError) {
    // Brond 5A at firmware 120 asks for names and starts the timer.
    connect(createDevice(DeviceIdentifier::brond5A, 120));
    // One millisecond short of the limit, then the last millisecond: the error appears exactly at
    // the limit.
    elapse(limit - 1ms);
    EXPECT_TRUE(popups.empty()) << "not before the limit";
    elapse(1ms);
    ASSERT_EQ(popups.size(), 1U);
    EXPECT_EQ(popups[0]->title, "Scenes error");
    EXPECT_EQ(popups[0]->text, "A problem occurred while getting the scene names.");
    // Cleared so that only the action's disconnect is seen.
    posted.clear();
    popups[0]->action();
    EXPECT_EQ(sent(), std::vector<std::string>{"DisconnectWorkerMessage"});
    EXPECT_TRUE(zones().empty());
}

TEST_F(AgentZones, DisconnectDuringTheWaitShowsNothing) {
    // The test proves the timer is running first, so its stopping on disconnect is what keeps the
    // popup away.
    connect(createDevice(DeviceIdentifier::brond5A, 120));
    ASSERT_TRUE(agent.sceneNamesTimerActive());
    report(Event::deviceDisconnected);
    EXPECT_FALSE(agent.sceneNamesTimerActive());
    elapse(2 * limit);
    EXPECT_TRUE(popups.empty());
}

TEST_F(AgentZones, RecordsOutsideAWaitAreIgnored) {
    // Firmware 99 gives built-in names, so no name wait is open.
    connect(createDevice(DeviceIdentifier::talvo10A, 99));
    ASSERT_EQ(zones()[0].scenes.size(), 99U);
    const SharedList<Zone> published = notifiers.zones.value();
    posted.clear();
    nameRecord(5, "Stray");
    nameRecord(std::nullopt, std::nullopt);
    // The same list object is still published, and nothing was sent, so both stray records were
    // dropped.
    EXPECT_EQ(notifiers.zones.value(), published);
    EXPECT_EQ(zones()[0].scenes.size(), 99U);
    EXPECT_TRUE(sent().empty());
}

// ---- Local merges -----------------------------------------------------------

TEST_F(AgentZones, LocalUpdatesByFamily) {
    // Talvo 11: the other scenes keep running; Talvo 10: they stop.
    connect(createDevice(DeviceIdentifier::talvo11A));
    // Scenes are built with the device's number of extra colours, so merged states stay
    // comparable.
    const int n = static_cast<int>(device->extraColourNames().size());
    publish({zone("Z", {scene(3, SceneState::running, n), scene(5, SceneState::stopped, n)})});
    // scenesChanged is a bool whose change marks an announcement; the tests compare it before and
    // after a step.
    const bool flag = notifiers.scenesChanged.value();
    // Scene 5 reports running, dimmer 32768 (50 percent) and priority 101.
    rx(std::make_shared<SceneStatusRXMessage>(
        DeviceIdentifier::talvo11A, 5,
        std::vector<StatusItem>{SceneStateStatusItem{SceneState::running}, DimmerStatusItem{32768},
                                PriorityStatusItem{101}}));
    // On Talvo 11, scene 3 keeps running beside scene 5, and the merged scene is marked modified.
    EXPECT_EQ(st(0, 0).playState, SceneState::running);
    EXPECT_EQ(st(0, 1).playState, SceneState::running);
    EXPECT_EQ(st(0, 1).dimmer, 50);
    EXPECT_EQ(st(0, 1).priority, 101);
    EXPECT_TRUE(st(0, 1).modified);
    EXPECT_NE(notifiers.scenesChanged.value(), flag);
    // The active scene state follows the merged scene, dimmer 50.
    ASSERT_TRUE(notifiers.activeSceneState.value());
    EXPECT_EQ(notifiers.activeSceneState.value()->dimmer, 50);

    report(Event::deviceDisconnected);
    connect(createDevice(DeviceIdentifier::talvo10A, 99));
    publish({zone("Z", {scene(3, SceneState::running), scene(5)})});
    // A zone status that stops scene 5 in zone 0; its dimmer 0xFFFF is passed along, but only play
    // states are checked here.
    rx(std::make_shared<ZoneStatusRXMessage>(
        DeviceIdentifier::talvo10A,
        ZoneStatusRXMessage::Fields{
            .zone = 0, .scene = 5, .sceneState = SceneState::stopped, .dimmer = 0xFFFF}));
    // On Talvo 10, scene 3 stops as well.
    EXPECT_EQ(st(0, 0).playState, SceneState::stopped);
    EXPECT_EQ(st(0, 1).playState, SceneState::stopped);
    EXPECT_FALSE(notifiers.activeSceneState.value()) << "the matched scene is stopped";

    // Zone 1 on a one-zone list changes nothing.
    st(0, 0).playState = SceneState::running;
    const bool before = notifiers.scenesChanged.value();
    // Zone 1 does not exist in the one-zone list, so the report changes nothing and announces
    // nothing.
    rx(std::make_shared<ZoneStatusRXMessage>(
        DeviceIdentifier::talvo10A,
        ZoneStatusRXMessage::Fields{.zone = 1, .scene = 5, .sceneState = SceneState::running}));
    EXPECT_EQ(st(0, 0).playState, SceneState::running);
    EXPECT_EQ(notifiers.scenesChanged.value(), before);
}

TEST_F(AgentZones, ZoneWideUpdates) {
    connect(createDevice(DeviceIdentifier::brond5A, 99));
    publish(
        {zone("Global", {scene(1), scene(2, SceneState::running), scene(3, SceneState::running)})});
    // No lit scene is named, so the colour goes to the first running scene: the bytes 11, 22, 33
    // under an FF alpha give 0xFF112233.
    const auto status = std::make_shared<Brond5StatusRXMessage>(Brond5StatusRXMessage::Fields{
        .litScene = std::nullopt, .red = 0x11, .green = 0x22, .blue = 0x33});
    rx(status);
    EXPECT_EQ(st(0, 1).colour, 0xFF112233U) << "the first running scene takes the colour";
    EXPECT_EQ(st(0, 2).colour, std::nullopt);
    // The status message itself is kept as the last device status.
    EXPECT_EQ(notifiers.lastDeviceStatus.value(), status);
}

TEST_F(AgentZones, ModifiedFlagOfOtherFamiliesIsTheUpdates) {
    connect(createDevice(DeviceIdentifier::talvo10A, 99));
    publish({zone("Z", {scene(2)}), zone("Y", {scene(2)})});
    SceneStateUpdate update;
    update.sceneIndex = 2;
    update.state.modified = true;
    update.state.playState = SceneState::paused;
    update.state.extraColours = {{0, 40}};
    // The second argument names zone 1, so only zone Y's scene 2 is updated, taking the update's
    // modified flag.
    agent.applySceneStateUpdate(update, 1);
    EXPECT_FALSE(st(0, 0).modified);
    EXPECT_TRUE(st(1, 0).modified);
    EXPECT_EQ(st(1, 0).playState, SceneState::paused);
    EXPECT_TRUE(notifiers.activeSceneState.value());
}

// ---- Merge rules ------------------------------------------------------------

// The play state of every scene of a zone by name; "-" for a scene without one.
std::vector<std::string> playOf(const Zone& z) {
    std::vector<std::string> out;
    for (const ZoneScene& s : z.scenes) {
        // "-" for a scene without a state or without a play state; otherwise the state's name.
        out.emplace_back(s.state && s.state->playState ? s.state->playState->name() : "-");
    }
    return out;
}

std::vector<std::vector<std::string>> playOf(const std::vector<Zone>& list) {
    std::vector<std::vector<std::string>> out;
    for (const Zone& z : list) {
        out.push_back(playOf(z));
    }
    return out;
}

// Zones named Z0, Z1, … by position; each zone's scenes are numbered from 1 with the given play
// states.
std::vector<Zone> zonesPlaying(const std::vector<std::vector<SceneState>>& plays) {
    std::vector<Zone> out;
    for (const std::vector<SceneState>& each : plays) {
        std::vector<ZoneScene> scenes;
        for (std::size_t i = 0; i < each.size(); ++i) {
            scenes.push_back(scene(static_cast<int>(i + 1), each[i]));
        }
        out.push_back(zone("Z" + std::to_string(out.size()), std::move(scenes)));
    }
    return out;
}

TEST_F(AgentZones, BrondThreeZoneReportStopsTheFirstPlayingSceneOnly) {
    using S = SceneState;
    using Plays = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::vector<std::vector<SceneState>> before;
        std::uint8_t zone;
        Plays after;
        bool flipped;
    };
    // The report stops the first playing scene of the named zone, paused counting as playing. For
    // example, stopped, paused, running becomes stopped, stopped, running. The flag changes only
    // when a scene changed.
    const std::vector<Case> cases{
        {"a paused scene is playing",
         {{S::stopped, S::paused, S::running}},
         0,
         Plays{{"stopped", "stopped", "running"}},
         true},
        {"the first of two running scenes",
         {{S::running, S::running}},
         0,
         Plays{{"stopped", "running"}},
         true},
        {"nothing playing", {{S::stopped, S::stopped}}, 0, Plays{{"stopped", "stopped"}}, false},
        {"the named zone only",
         {{S::running}, {S::stopped, S::running, S::paused}},
         1,
         Plays{{"running"}, {"stopped", "stopped", "paused"}},
         true},
        {"a zone past the list", {{S::running}}, 1, Plays{{"running"}}, false},
    };
    // One device for all cases; each case publishes its own zones first.
    connect(createDevice(DeviceIdentifier::brond3A));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        publish(zonesPlaying(c.before));
        const bool flag = notifiers.scenesChanged.value();
        // The panel's own play state does not name the scene it concerns.
        UiStatusV2RXMessage::Fields panel;
        // The report names only a zone, and a running play state that is not applied as such.
        panel.zoneNumber = c.zone;
        panel.sceneState = S::running;
        rx(std::make_shared<UiStatusV2RXMessage>(DeviceIdentifier::brond3A, panel));
        EXPECT_EQ(playOf(zones()), c.after);
        EXPECT_EQ(notifiers.scenesChanged.value() != flag, c.flipped);
    }
}

TEST_F(AgentZones, OtherScenesOfTheZoneStopUnlessTheirScenesRunSideBySide) {
    struct Case {
        DeviceIdentifier identifier;
        std::vector<std::string> after;
    };
    // Scene 5 starts running. Side-by-side families keep scene 3 running and scene 7 paused; the
    // others stop both.
    const std::vector<std::string> kept{"running", "running", "paused"};
    const std::vector<std::string> stopped{"stopped", "running", "stopped"};
    const std::vector<Case> cases{
        {DeviceIdentifier::talvo11A, kept},   {DeviceIdentifier::talvo11B, kept},
        {DeviceIdentifier::talvo11D, kept},   {DeviceIdentifier::mero1A, kept},
        {DeviceIdentifier::mero2A, kept},     {DeviceIdentifier::talvo10A, stopped},
        {DeviceIdentifier::talvo7B, stopped}, {DeviceIdentifier::brond3A, stopped},
        {DeviceIdentifier::brond5A, stopped}, {DeviceIdentifier::brondU1, stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.text());
        connect(createDevice(c.identifier));
        publish(
            {zone("Z", {scene(3, SceneState::running), scene(5), scene(7, SceneState::paused)})});
        SceneStateUpdate update;
        update.sceneIndex = 5;
        update.state.playState = SceneState::running;
        // Zone 0, scene 5 set running.
        agent.applySceneStateUpdate(update, 0);
        EXPECT_EQ(playOf(zones()[0]), c.after);
        report(Event::deviceDisconnected);
    }
}

TEST_F(AgentZones, ARepeatedSceneIndexIsMergedOnceOnTalvoElevenFamilies) {
    struct Case {
        DeviceIdentifier identifier;
        std::vector<std::string> plays;
        std::optional<int> secondDimmer;
    };
    // Talvo 11 and Mero families merge only the first scene with the number, leaving the second
    // stopped with no dimmer; the others merge both.
    const std::vector<Case> cases{
        {DeviceIdentifier::talvo11A, {"running", "stopped"}, std::nullopt},
        {DeviceIdentifier::mero2A, {"running", "stopped"}, std::nullopt},
        {DeviceIdentifier::talvo10A, {"running", "running"}, 50},
        {DeviceIdentifier::brond5A, {"running", "running"}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.text());
        connect(createDevice(c.identifier));
        publish({zone("Z", {scene(5), scene(5)})});
        SceneStateUpdate update;
        update.sceneIndex = 5;
        update.state.playState = SceneState::running;
        update.state.dimmer = 50;
        agent.applySceneStateUpdate(update, 0);
        EXPECT_EQ(playOf(zones()[0]), c.plays);
        EXPECT_EQ(st(0, 0).dimmer, 50);
        EXPECT_EQ(st(0, 1).dimmer, c.secondDimmer);
        report(Event::deviceDisconnected);
    }
}

TEST_F(AgentZones, TalvoElevenModifiedFlagFollowsTheReportedValues) {
    connect(createDevice(DeviceIdentifier::talvo11A));
    const int n = static_cast<int>(device->extraColourNames().size());
    // Three extra colours, matching the three-item defaults list in the cases.
    ASSERT_EQ(n, 3);
    struct Case {
        const char* what;
        bool before;
        void (*report)(SceneRuntimeState&);
        bool after;
    };
    // The update's own modified flag never counts on Talvo 11. A report carrying only a play state
    // keeps the scene's flag; reported values equal to the defaults clear it, and any value away
    // from them sets it.
    const std::vector<Case> cases{
        {"a play state alone keeps a set flag", true,
         [](SceneRuntimeState& u) { u.modified = false; }, true},
        {"a play state alone keeps a clear flag", false,
         [](SceneRuntimeState& u) { u.modified = true; }, false},
        {"the default values clear it", true,
         [](SceneRuntimeState& u) {
             u.dimmer = 100;
             u.speed = 17;
             u.colour = 0xFF000000U;
             u.extraColours = {{0, 0}, {1, 0}, {2, 0}};
         },
         false},
        {"a dimmer away from the default sets it", false,
         [](SceneRuntimeState& u) { u.dimmer = 50; }, true},
        {"an extra colour sets it", false,
         [](SceneRuntimeState& u) {
             u.extraColours = {{1, 30}};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneScene s = scene(4);
        // A scene at default values, so each case's reported values are judged against the
        // defaults.
        s.state = SceneRuntimeState::withDefaults(n);
        s.state->modified = c.before;
        publish({zone("Z", {s})});
        SceneStateUpdate update;
        update.sceneIndex = 4;
        update.state.playState = SceneState::running;
        c.report(update.state);
        agent.applySceneStateUpdate(update, 0);
        EXPECT_EQ(st(0, 0).modified, c.after);
        EXPECT_EQ(st(0, 0).playState, SceneState::running);
    }
}

TEST_F(AgentZones, SceneOnlyReportsReachEveryZoneExceptOnBrondOne) {
    using Plays = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        DeviceIdentifier identifier;
        std::function<void()> prepare;
        RXMessagePtr message;
        Plays after;
    };
    // A Brond U1 report lighting scene button one; it carries no zone.
    const auto litButtonOne = std::make_shared<Brond1LedScenesStateRXMessage>(
        DeviceIdentifier::brondU1, Mode::mode0, std::uint16_t{1});
    // A Talvo 11 report without a zone runs scene 1 in both zones. On Brond U1 the same kind of
    // report reaches no zone until a page is known, and then only zone A.
    const std::vector<Case> cases{
        {"Talvo 11, no zone in the report", DeviceIdentifier::talvo11A, [] {},
         std::make_shared<SceneStatusRXMessage>(
             DeviceIdentifier::talvo11A, 1,
             std::vector<StatusItem>{SceneStateStatusItem{SceneState::running}}),
         Plays{{"running", "stopped"}, {"running"}}},
        // The panel knows the lit button's zone but not yet its page, so the
        // report names a scene and no zone.
        {"Brond 1, no page known", DeviceIdentifier::brondU1,
         [this] { dynamic_cast<Brond1Device&>(*agent.device()).panelState().rawZone = 1; },
         litButtonOne, Plays{{"stopped", "stopped"}, {"stopped"}}},
        {"Brond 1, its page known", DeviceIdentifier::brondU1,
         [this] {
             // A zone LED report sets the panel's page before the lit-button report arrives.
             rx(std::make_shared<Brond1LedZoneStateRXMessage>(DeviceIdentifier::brondU1,
                                                              Mode::mode0, std::uint16_t{1}));
         },
         litButtonOne, Plays{{"running", "stopped"}, {"stopped"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(createDevice(c.identifier));
        publish({zone("A", {scene(1), scene(2)}), zone("B", {scene(1)})});
        // Prepared after publishing, so the case's zones are already in place when the report
        // comes.
        c.prepare();
        rx(c.message);
        EXPECT_EQ(playOf(zones()), c.after);
        report(Event::deviceDisconnected);
    }
}

// The Brond page rebuilds on the scene announcement; a Brond 1 report that
// moves only the panel's page, mode or level lamps must announce as well,
// and one that merges a scene must not announce twice.
TEST_F(AgentZones, EveryBrondOneLedReportAnnouncesTheScenesOnce) {
    constexpr DeviceIdentifier b1 = DeviceIdentifier::brondU1;
    struct Case {
        const char* what;
        RXMessagePtr message;
        std::function<void(const Brond1PanelState&)> check;
    };
    const std::vector<Case> cases{
        {"page", std::make_shared<Brond1LedZoneStateRXMessage>(b1, Mode::mode0, std::uint16_t{3}),
         [](const Brond1PanelState& p) { EXPECT_EQ(p.page, 2); }},
        {"mode",
         std::make_shared<Brond1LedModeStateRXMessage>(b1, Mode::mode0, LedState::speedLedOn),
         [](const Brond1PanelState& p) { EXPECT_EQ(p.ledState, LedState::speedLedOn); }},
        {"level, no scene lit yet",
         std::make_shared<Brond1LedSliderStateRXMessage>(b1, Mode::mode0, std::uint16_t{625}),
         [](const Brond1PanelState& p) { EXPECT_EQ(p.sliderLevel, 625); }},
        {"a lit scene, merged into zone C",
         std::make_shared<Brond1LedScenesStateRXMessage>(b1, Mode::mode0, std::uint16_t{4}),
         [](const Brond1PanelState& p) { EXPECT_EQ(p.litSceneButton, 19); }},
        {"two lamps lit",
         std::make_shared<Brond1LedScenesStateRXMessage>(b1, Mode::mode0, std::uint16_t{5}),
         [](const Brond1PanelState& p) { EXPECT_EQ(p.unmatchedSceneBits, 5); }},
        {"all lamps off", std::make_shared<Brond1AllLedOffRXMessage>(b1, Mode::mode0),
         [](const Brond1PanelState& p) { EXPECT_TRUE(p.ledsOff); }},
    };
    // A connected Brond U1 has its five default zones at once.
    connect(createDevice(b1));
    ASSERT_EQ(zones().size(), 5U) << "the default pages";
    int announcements = 0;
    const Subscription counting =
        notifiers.scenesChanged.addListener([&announcements] { ++announcements; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, since each report must announce exactly once.
        announcements = 0;
        rx(c.message);
        EXPECT_EQ(announcements, 1);
        // Each report also moves its own panel field. The value 5 has two bits set, so the two
        // lamps stay unmatched.
        c.check(dynamic_cast<const Brond1Device&>(*agent.device()).panelState());
    }
    EXPECT_EQ(st(2, 2).playState, SceneState::stopped) << "scene 19 of zone C, lamps off since";

    // A report of another kind changes no panel field and announces nothing.
    announcements = 0;
    ZoneStatusRXMessage::Fields fields;
    // A zone status naming zone 0xFFFF is not a Brond U1 LED report.
    fields.zone = 0xFFFF;
    rx(std::make_shared<ZoneStatusRXMessage>(b1, fields));
    EXPECT_EQ(announcements, 0);
}

TEST_F(AgentZones, LocalUpdatesMergeExtraColoursByIndex) {
    struct Case {
        const char* what;
        DeviceIdentifier identifier;
        std::vector<ExtraColourValue> received;
        std::vector<ExtraColourValue> after;
    };
    // Merged by index: a received value replaces only its own slot. A missing value leaves the
    // slot, 0 counts as a value, and an index the scene lacks (7) is dropped. For example, {2, 5}
    // and {0, none} on 10, 20, 30 give 10, 20, 5.
    const std::vector<Case> cases{
        {"one value", DeviceIdentifier::talvo11A, {{0, 40}}, {{0, 40}, {1, 20}, {2, 30}}},
        {"by index, a none value left out",
         DeviceIdentifier::talvo11A,
         {{2, 5}, {0, std::nullopt}},
         {{0, 10}, {1, 20}, {2, 5}}},
        {"0 is a value", DeviceIdentifier::mero2A, {{1, 0}}, {{0, 10}, {1, 0}, {2, 30}}},
        {"an index the scene lacks",
         DeviceIdentifier::talvo11A,
         {{7, 99}},
         {{0, 10}, {1, 20}, {2, 30}}},
        {"other families too", DeviceIdentifier::talvo10A, {{1, 60}}, {{0, 10}, {1, 60}, {2, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(createDevice(c.identifier));
        ZoneScene s = scene(6);
        s.state->extraColours = {{0, 10}, {1, 20}, {2, 30}};
        publish({zone("Z", {s})});
        SceneStateUpdate update;
        update.sceneIndex = 6;
        update.state.extraColours = c.received;
        agent.applySceneStateUpdate(update, 0);
        EXPECT_EQ(st(0, 0).extraColours, c.after);
        report(Event::deviceDisconnected);
    }

    // From the wire: a Talvo 11 report gives every extra colour it does not
    // name the value 0.
    connect(createDevice(DeviceIdentifier::talvo11A));
    ZoneScene s = scene(6);
    s.state->extraColours = {{0, 10}, {1, 20}, {2, 30}};
    publish({zone("Z", {s})});
    // Extra colour 1 at 65535 scales to 100 percent.
    rx(std::make_shared<SceneStatusRXMessage>(
        DeviceIdentifier::talvo11A, 6, std::vector<StatusItem>{ExtraColourStatusItem{1, 65535}}));
    EXPECT_EQ(st(0, 0).extraColours, (std::vector<ExtraColourValue>{{0, 0}, {1, 100}, {2, 0}}));
}

// ---- Status requests --------------------------------------------------------

TEST_F(AgentZones, BrondThreeStatusIsPaced) {
    connect(createDevice(DeviceIdentifier::brond3A));
    // Three zones, so one zone status request each after the version request.
    publish({zone("A", {}), zone("B", {}), zone("C", {})});
    posted.clear();
    // The version request goes out at once; every later request waits one spacing after the one
    // before.
    agent.requestInitialStatus();
    EXPECT_EQ(sent(), std::vector<std::string>{"MasterVersionTXMessage"}) << "the rest waits";
    // 11 ms, then 1 ms more, reaches the first spacing at 12 ms; the next requests follow at 24
    // and 36 ms.
    elapse(spacing - 1ms);
    EXPECT_EQ(sent().size(), 1U) << "not before the spacing";
    for (std::size_t n = 2; n <= 4; ++n) {
        elapse(n == 2 ? 1ms : spacing);
        EXPECT_EQ(sent().size(), n) << "one request per spacing";
    }
    // A long wait adds nothing: one request per zone.
    elapse(1000ms);
    EXPECT_EQ(sent(), (std::vector<std::string>{"MasterVersionTXMessage", "ZoneStatusTXMessage",
                                                "ZoneStatusTXMessage", "ZoneStatusTXMessage"}));
}

TEST_F(AgentZones, BrondThreeStatusOfAClosedConnectionSendsNothingMore) {
    connect(createDevice(DeviceIdentifier::brond3A));
    publish({zone("A", {}), zone("B", {}), zone("C", {})});
    posted.clear();
    agent.requestInitialStatus();
    // Disconnecting drops the requests still waiting.
    report(Event::deviceDisconnected);
    elapse(1000ms);
    EXPECT_EQ(sent(), std::vector<std::string>{"MasterVersionTXMessage"});
}

TEST_F(AgentZones, OtherDevicesAreAskedForNoStatus) {
    for (const DeviceIdentifier id : {DeviceIdentifier::pommerix, DeviceIdentifier::zelvane}) {
        connect(createDevice(id));
        publish({zone("A", {scene(1)})});
        posted.clear();
        agent.requestInitialStatus();
        elapse(1000ms);
        EXPECT_TRUE(sent().empty()) << id.text();
        report(Event::deviceDisconnected);
    }
}

// A paced device takes a sweep's requests only while no command waits; the
// worker learns which is which from the agent.
TEST_F(AgentZones, SweepsArePostedAsStatusRequestsAndActionsAsCommands) {
    const std::string status = " TXPriority.statusRequest";
    const std::string command = " TXPriority.command";
    struct Case {
        DeviceIdentifier id;
        std::vector<std::string> posted;
    };
    // Talvo 11A asks once per scene, Talvo 10A once per zone, and Brond 3A asks per zone after its
    // version request, which is posted as a command. Actions are commands, and Brond U1 only asks
    // for its LED states.
    const std::vector<Case> cases{
        {DeviceIdentifier::talvo11A,
         {"SceneStatusTXMessage" + status, "SceneStatusTXMessage" + status,
          "SceneTriggerTXMessage" + command}},
        {DeviceIdentifier::talvo10A,
         {"ZoneStatusTXMessage" + status, "ExtendedSceneStateTXMessage" + command}},
        {DeviceIdentifier::brond3A,
         {"MasterVersionTXMessage" + command, "ZoneStatusTXMessage" + status,
          "ExtendedSceneStateTXMessage" + command}},
        {DeviceIdentifier::brondU1, {"Brond1LedStatesTXMessage" + status}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DeviceIdentifier(c.id).text());
        connect(createDevice(c.id, 99));
        publish({zone("A", {scene(1), scene(2)})});
        posted.clear();
        agent.requestInitialStatus();
        elapse(1000ms);
        // Brond U1 is sent no action, and its expected list holds only its sweep.
        if (c.id != DeviceIdentifier::brondU1) {
            agent.sendAction(zones()[0].scenes[1], TriggerCommand::sceneOn,
                             ControlIdentifier::button, {});
        }
        drain();
        std::vector<std::string> priorities;
        for (const auto& m : posted) {
            if (const auto* t = dynamic_cast<const TXWorkerMessage*>(m.get())) {
                priorities.push_back(std::string(t->message->className()) + " " +
                                     t->priority.text());
                // Status requests carry no key.
                if (t->priority == TXPriority::statusRequest) {
                    EXPECT_FALSE(t->key) << "the worker keys them by what they ask about";
                }
            }
        }
        EXPECT_EQ(priorities, c.posted);
        report(Event::deviceDisconnected);
    }
}

class AgentWithFailingStore : public AgentHarness {};

TEST_F(AgentWithFailingStore, ZonesArePublishedWithoutFavourites) {
    // The store's folder would have to live inside a plain file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder path under a plain file, which can never be made into a folder.
    const QString folder = blocker + QStringLiteral("/support");
    FavouritesRepository favourites([folder] { return folder; });
    // This agent has the repository but no clock or timings of the test's own.
    ZoneAgent agent(notifiers, fakeSpawner(), &favourites);
    link(agent);
    const auto device = createDevice(DeviceIdentifier::talvo10A, 99);
    LogCapture log;
    report(Event::deviceConnected, device.get());
    // Waits rather than draining once, until a non-empty list is published.
    ASSERT_TRUE(test::waitUntil([&] { return !notifiers.zones.value()->empty(); }));
    const Zone& global = notifiers.zones.value()->at(0);
    ASSERT_EQ(global.scenes.size(), 99U);
    // The scenes are published without their favourite marks.
    EXPECT_FALSE(global.scenes[0].state->isFavourite) << "no favourites, but the scenes";
    EXPECT_FALSE(log.lines().empty()) << "the failure is logged";
}

// ---- Cloud events -----------------------------------------------------------

class CloudAgentZones : public AgentZones {
protected:
    void SetUp() override {
        AgentZones::SetUp();
        // A cloud Talvo 11; its readZoneMap request is cleared, so each test sees only its own
        // posts.
        connect(createDevice(DeviceIdentifier::talvo11A, 7, {.remote = true, .remoteId = "c"}));
        posted.clear();
    }
};

TEST_F(CloudAgentZones, ZoneMapIsPublishedWithStatesAndNoStatusRequest) {
    const int n = static_cast<int>(device->extraColourNames().size());
    Zone a("A");
    // A scene without a state gets a stopped state with the device's extra-colour slots, and a
    // cloud zone map sends no status request.
    a.scenes.push_back(ZoneScene{.name = "One", .sceneIndex = 1, .zoneIndex = 0, .state = {}});
    remote(std::make_shared<ZoneMapEvent>(std::vector<Zone>{a}));
    ASSERT_EQ(zones().size(), 1U);
    EXPECT_EQ(zones()[0].scenes[0].state, stateOf(SceneState::stopped, n));
    EXPECT_TRUE(sent().empty());
}

TEST_F(CloudAgentZones, UsersClosingAndShowUpdates) {
    // The room's user count is published as given.
    remote(std::make_shared<RoomInfosEvent>(3));
    ASSERT_TRUE(notifiers.remoteUsers.value());
    EXPECT_EQ(notifiers.remoteUsers.value()->count, 3);
    // A false remote status sends nothing, while the true status and the closed connection send
    // one disconnect each.
    remote(std::make_shared<RemoteStatusEvent>(false));
    EXPECT_TRUE(sent().empty());
    remote(std::make_shared<RemoteStatusEvent>(true));
    remote(std::make_shared<ConnectionClosedEvent>());
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"DisconnectWorkerMessage", "DisconnectWorkerMessage"}));
}

TEST_F(CloudAgentZones, ReplyErrorsArePopupsAndTheLinkStays) {
    struct Case {
        RemoteEventPtr reply;
        std::optional<std::string> title;
        std::string text;
    };
    // Builds the error part of a reply from an optional kind and an optional message.
    const auto err = [](std::optional<CloudErrorType> kind, std::optional<std::string> message) {
        return std::optional<RemoteError>(RemoteError{kind, std::move(message)});
    };
    // Device in use shows "Device in use"; request, subscription and forbidden limits show
    // "Limited access"; other kinds show "Error". The service's message replaces "Please try
    // again." where given. An error with neither field, no error, or a start reply shows nothing.
    const std::vector<Case> cases{
        {std::make_shared<SceneCommandReply>(
             err(CloudErrorType::deviceUsedByOtherApp, std::nullopt)),
         "Device in use", "Please try again."},
        {std::make_shared<SceneValueReply>(err(CloudErrorType::requestLimitReached, "Slow down")),
         "Limited access", "Slow down"},
        {std::make_shared<SetColorReply>(
             err(CloudErrorType::subscriptionLimitReached, std::nullopt)),
         "Limited access", "Please try again."},
        {std::make_shared<SceneCommandReply>(err(CloudErrorType::authUserForbidden, std::nullopt)),
         "Limited access", "Please try again."},
        {std::make_shared<SceneCommandReply>(
             err(CloudErrorType::deviceBadCredentials, std::nullopt)),
         "Error", "Please try again."},
        {std::make_shared<SetColorReply>(err(std::nullopt, "Broken")), "Error", "Broken"},
        {std::make_shared<SceneValueReply>(err(std::nullopt, std::nullopt)), std::nullopt, ""},
        {std::make_shared<SceneValueReply>(std::nullopt), std::nullopt, ""},
        {std::make_shared<RemoteStartReply>(RemoteError{CloudErrorType::deviceUsedByOtherApp, "x"},
                                            RemoteStartStatus{}),
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        popups.clear();
        remote(c.reply);
        if (!c.title) {
            EXPECT_TRUE(popups.empty());
            continue;
        }
        ASSERT_EQ(popups.size(), 1U);
        EXPECT_EQ(popups[0]->title, *c.title);
        EXPECT_EQ(popups[0]->text, c.text);
        // The popups carry no action, so nothing disconnects and the device stays.
        EXPECT_FALSE(popups[0]->action);
    }
    EXPECT_TRUE(sent().empty()) << "no disconnect";
    EXPECT_NE(notifiers.currentDevice.value(), nullptr);
}

TEST_F(CloudAgentZones, ScenesStatusWalksByPosition) {
    const int n = static_cast<int>(device->extraColourNames().size());
    publish({zone("A", {scene(10, SceneState::stopped, n), scene(11, SceneState::stopped, n)}),
             zone("B", {scene(20, SceneState::stopped, n), scene(21, SceneState::stopped, n),
                        scene(22, SceneState::stopped, n)}),
             zone("C", {}), zone("D", {scene(40, SceneState::stopped, n)})});
    // Values set beforehand to see which fields an update replaces.
    st(0, 0).priority = 7;
    st(0, 0).colour = 0xFF010203U;
    const bool flag = notifiers.scenesChanged.value();
    // Running: dimmer 65535 and speed 6000 both scale to 100, priority 0xFFFF clears, and the
    // two-item colour list leaves the colour.
    const RemoteSceneValues running{SceneState::running, 65535, 6000, 0xFFFF, {0, 65535}, {}};
    // Locked: paused, priority 101, colour 0, 0, 65535 gives 0xFF0000FF, and extra 1 at 65535 is
    // 100 percent.
    const RemoteSceneValues locked{SceneState::paused, 32768, 0, 101, {0, 0, 65535}, {{1, 65535}}};
    // Keys arrive in the service's order, not sorted: scene 21 is compared
    // with the fourth position, which is scene 21; 11 with 10 does not match.
    remote(std::make_shared<ScenesStatusEvent>(std::vector<SceneStatusEntry>{
        {10, running}, {20, running}, {20, locked}, {21, locked}, {22, running}, {40, running}}));
    EXPECT_EQ(st(0, 0).playState, SceneState::running);
    EXPECT_EQ(st(0, 0).priority, std::nullopt) << "0xFFFF clears it";
    EXPECT_EQ(st(0, 0).colour, 0xFF010203U) << "two colour items leave the colour";
    EXPECT_EQ(st(0, 0).dimmer, 100);
    EXPECT_EQ(st(0, 0).speed, 100);
    EXPECT_TRUE(st(0, 0).modified);
    EXPECT_EQ(st(0, 1).playState, SceneState::stopped) << "20 at the place of 11";
    EXPECT_EQ(st(1, 0).playState, SceneState::paused);
    EXPECT_EQ(st(1, 0).priority, 101);
    EXPECT_EQ(st(1, 0).colour, 0xFF0000FFU);
    EXPECT_EQ(st(1, 0).extraColours[1].value, 100);
    EXPECT_EQ(st(1, 1).playState, SceneState::paused) << "the fourth update, second of zone B";
    EXPECT_EQ(st(1, 2).playState, SceneState::running);
    EXPECT_EQ(st(3, 0).playState, SceneState::stopped) << "the empty zone C ends the walk";
    EXPECT_NE(notifiers.scenesChanged.value(), flag);
    EXPECT_FALSE(notifiers.activeSceneState.value());
}

TEST_F(CloudAgentZones, EventsForOtherDevicesAreIgnored) {
    // Switches to a local Talvo 10A, so later cloud events concern no current device.
    report(Event::deviceDisconnected);
    connect(createDevice(DeviceIdentifier::talvo10A, 99));
    remote(std::make_shared<RoomInfosEvent>(3));
    remote(std::make_shared<ConnectionClosedEvent>());
    // Neither the user count nor a disconnect comes from the ignored events.
    EXPECT_FALSE(notifiers.remoteUsers.value());
    posted.clear();
    EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qr
