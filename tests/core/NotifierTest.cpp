#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "core/Notifier.hpp"
#include "device/model/DeviceCreator.hpp"

namespace qr {
namespace {

// Counts the calls of one listener on `notifier` while `act` runs.
template <typename N, typename Act>
int callsDuring(N& notifier, Act act) {
    int calls = 0;
    Subscription token = notifier.addListener([&] { ++calls; });
    act();
    return calls;
}

TEST(Notifiers, WhatCountsAsAChange) {
    struct Case {
        const char* name;
        std::function<int()> run;
        int calls;
    };
    const std::vector<Case> cases{
        {"equal int",
         [] {
             ValueNotifier<int> n(3);
             return callsDuring(n, [&] { n.setValue(3); });
         },
         0},
        {"different int",
         [] {
             ValueNotifier<int> n(3);
             return callsDuring(n, [&] {
                 n.setValue(4);
                 n.setValue(4);
             });
         },
         1},
        {"equal bool",
         [] {
             ValueNotifier<bool> n(false);
             return callsDuring(n, [&] { n.setValue(false); });
         },
         0},
        {"equal event",
         [] {
             ValueNotifier<Event> n(Event::startup);
             return callsDuring(n, [&] { n.setValue(Event::startup); });
         },
         0},
        {"none to none",
         [] {
             ValueNotifier<std::optional<int>> n(std::nullopt);
             return callsDuring(n, [&] { n.setValue(std::nullopt); });
         },
         0},
        {"same list object",
         [] {
             AppStateNotifiers state;
             const SharedList<Zone> zones = state.zones.value();
             return callsDuring(state.zones, [&] {
                 zones->push_back(Zone("Global"));
                 state.zones.setValue(zones);
             });
         },
         0},
        {"new empty list",
         [] {
             AppStateNotifiers state;
             return callsDuring(state.zones, [&] { state.zones.setValue(newList<Zone>()); });
         },
         1},
        {"new list with equal contents",
         [] {
             ValueNotifier<SharedList<int>> n(newList<int>({1, 2}));
             return callsDuring(n, [&] { n.setValue(newList<int>({1, 2})); });
         },
         1},
        {"same device object",
         [] {
             AppStateNotifiers state;
             DevicePtr device(DeviceCreator::createDevice(DeviceIdentifier::talvo7B, 1, "A", 1,
                                                          Ipv4Address(10, 0, 0, 1)));
             state.currentDevice.setValue(device);
             return callsDuring(state.currentDevice, [&] {
                 state.currentDevice.setValue(device);
                 state.currentDevice.setValue(DevicePtr(device->clone()));
             });
         },
         1},
        {"record without equality, each assignment",
         [] {
             AppStateNotifiers state;
             return callsDuring(state.remoteUsers, [&] {
                 state.remoteUsers.setValue(UsersCount{3});
                 state.remoteUsers.setValue(UsersCount{3});
                 state.remoteUsers.setValue(std::nullopt);
                 state.remoteUsers.setValue(std::nullopt);
             });
         },
         3},
        {"equal scene state copy",
         [] {
             ValueNotifier<std::optional<SceneRuntimeState>> n(SceneRuntimeState::withDefaults(1));
             return callsDuring(n, [&] { n.setValue(SceneRuntimeState::withDefaults(1)); });
         },
         0},
        {"event notifier, equal value twice",
         [] {
             AppStateNotifiers state;
             return callsDuring(state.statusEvent, [&] {
                 state.statusEvent.emit(Event::error);
                 state.statusEvent.emit(Event::error);
             });
         },
         2},
        {"event notifier, its initial value",
         [] {
             AppStateNotifiers state;
             return callsDuring(state.statusEvent,
                                [&] { state.statusEvent.setValue(Event::deviceDisconnected); });
         },
         1},
        {"two flips of scenesChanged",
         [] {
             AppStateNotifiers state;
             const int calls = callsDuring(state.scenesChanged, [&] {
                 state.flipScenesChanged();
                 state.flipScenesChanged();
             });
             EXPECT_FALSE(state.scenesChanged.value()) << "back at its starting value";
             return calls;
         },
         2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.calls) << c.name;
    }
}

TEST(Notifiers, ListenersRunInOrderOfAddition) {
    ValueNotifier<int> n(0);
    std::vector<std::string> calls;
    Subscription a = n.addListener([&] { calls.push_back("a" + std::to_string(n.value())); });
    Subscription b = n.addListener([&] { calls.push_back("b" + std::to_string(n.value())); });
    Subscription c = n.addListener([&] { calls.push_back("c" + std::to_string(n.value())); });
    n.setValue(1);
    b.reset();
    n.setValue(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}))
        << "each reads the new value";
}

TEST(Notifiers, RemovalDuringDispatch) {
    EventNotifier<int> n(0);
    std::vector<std::string> calls;
    Subscription first, second, third, added;
    first = n.addListener([&] {
        calls.push_back("first");
        first.reset();  // itself
        third.reset();  // one not yet called
        added = n.addListener([&] { calls.push_back("added"); });
    });
    second = n.addListener([&] { calls.push_back("second"); });
    third = n.addListener([&] { calls.push_back("third"); });
    n.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}))
        << "a listener added meanwhile waits for the next emission";
    calls.clear();
    n.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added"}));
    EXPECT_EQ(n.listenerCount(), 2U);
}

TEST(Notifiers, TokensDetachWhenGone) {
    ValueNotifier<int> n(0);
    int calls = 0;
    {
        Subscription token = n.addListener([&] { ++calls; });
        Subscription moved = std::move(token);
        EXPECT_FALSE(token.active());
        EXPECT_TRUE(moved.active());
        n.setValue(1);
    }
    n.setValue(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n.listenerCount(), 0U);

    EventNotifier<int> events(0);
    Subscription token = events.addListener([&] { ++calls; });
    Listenable::removeListener(token);
    events.emit(5);
    EXPECT_EQ(calls, 1) << "a removed listener hears no later emission";
    EXPECT_EQ(events.value(), 5);
    EXPECT_EQ(events.count().value(), 1);

    Subscription outliving;
    {
        ValueNotifier<int> shortLived(0);
        outliving = shortLived.addListener([&] { ++calls; });
    }
    EXPECT_FALSE(outliving.active());
    outliving.reset();  // the notifier is gone: nothing to detach from
}

TEST(Notifiers, ListenerAssigningDuringDispatchNotifiesAgain) {
    ValueNotifier<int> n(0);
    std::vector<int> seen;
    Subscription token = n.addListener([&] {
        seen.push_back(n.value());
        if (n.value() < 3) {
            n.setValue(n.value() + 1);
        }
    });
    n.setValue(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(AppState, InitialValues) {
    AppStateNotifiers state;
    EXPECT_EQ(state.statusEvent.value(), Event::deviceDisconnected)
        << "although nothing was emitted";
    EXPECT_EQ(state.statusEvent.count().value(), 0);
    for (const auto* list : {&state.localDevices, &state.manualDevices}) {
        ASSERT_NE(list->value(), nullptr);
        EXPECT_TRUE(list->value()->empty());
    }
    ASSERT_NE(state.cloudSites.value(), nullptr);
    EXPECT_TRUE(state.cloudSites.value()->empty());
    ASSERT_NE(state.zones.value(), nullptr);
    EXPECT_TRUE(state.zones.value()->empty());
    EXPECT_NE(state.localDevices.value(), state.manualDevices.value()) << "lists of their own";
    EXPECT_EQ(state.currentDevice.value(), nullptr);
    EXPECT_EQ(state.connectingDevice.value(), nullptr);
    EXPECT_FALSE(state.probedDevice.value().has_value());
    EXPECT_FALSE(state.pollingActive.value());
    EXPECT_FALSE(state.remoteUsers.value().has_value());
    EXPECT_EQ(state.passwordRequest.value(), nullptr);
    EXPECT_FALSE(state.popupMessage.value().has_value());
    EXPECT_FALSE(state.scenesChanged.value());
    EXPECT_FALSE(state.cloudSignedIn.value());
    EXPECT_FALSE(state.activeSceneState.value().has_value());
    EXPECT_EQ(state.lastDeviceStatus.value(), nullptr);
    EXPECT_FALSE(state.networkInterfaceCount.value().has_value());
    EXPECT_FALSE(state.dimmerRange.has_value());
    EXPECT_FALSE(state.extraColourRange.has_value());
    EXPECT_EQ(state.dimmerRangeOrDefault(), 100);
    state.extraColourRange = 600;
    EXPECT_EQ(state.extraColourRangeOrDefault(), 600);
}

TEST(AppState, PopupsAndPairs) {
    AppStateNotifiers state;
    int confirmed = 0;
    std::vector<std::string> shown;
    Subscription token = state.popupMessage.addListener([&] {
        const auto& popup = state.popupMessage.value();
        shown.push_back(popup ? popup->title + "/" + popup->text : "none");
        if (popup && popup->action) {
            popup->action();
        }
    });
    const PopupMessage scenes{[&] { ++confirmed; }, "Scenes error", "Try again."};
    state.popupMessage.emit(scenes);
    state.popupMessage.emit(scenes);
    state.popupMessage.emit(PopupMessage{{}, "Show error", "No show."});
    EXPECT_EQ(shown, (std::vector<std::string>{"Scenes error/Try again.", "Scenes error/Try again.",
                                               "Show error/No show."}));
    EXPECT_EQ(confirmed, 2);

    EXPECT_EQ((Pair<std::string, int>{"Desk", 2431}.text()), "(Desk, 2431)");
    DevicePtr device(DeviceCreator::createDevice(DeviceIdentifier::brond3A, 1, "Desk", 9,
                                                 Ipv4Address(10, 0, 0, 2), {.port = 2431}));
    EXPECT_EQ((Pair<DevicePtr, int>{device, 2431}.text()), "(" + device->text() + ", 2431)");
    EXPECT_EQ((Pair<DevicePtr, int>{nullptr, 1}.text()), "(null, 1)");
}

}  // namespace
}  // namespace qr
