#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Notifier.hpp"
#include "device/engine/WorkerMessages.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/RXMessages.hpp"
#include "device/showmap/SceneRuntimeState.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// Lists on the notifiers are shared objects: writers may change one in place
// (and then assign a new list, or flip a flag, to announce it), and assigning
// the list object already held announces nothing.
template <typename T>
using SharedList = std::shared_ptr<std::vector<T>>;

template <typename T>
SharedList<T> newList(std::vector<T> items = {}) {
    return std::make_shared<std::vector<T>>(std::move(items));
}

// A message for the user, shown as a dialog by the navigation shell.
struct PopupMessage {
    // Run when the user confirms the dialog; empty for none.
    std::function<void()> action;
    std::string title;
    std::string text;
};

namespace detail {

template <typename T>
std::string pairText(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else if constexpr (requires { value->text(); }) {
        return value ? value->text() : std::string("null");
    } else {
        return value.text();
    }
}

}  // namespace detail

// A plain couple of values: (device, port) of a probed device, and whatever
// the screens need to carry in twos.
template <typename A, typename B>
struct Pair {
    A first;
    B second;

    std::string text() const {
        return "(" + detail::pairText(first) + ", " + detail::pairText(second) + ")";
    }
};

// The number of users connected to a cloud device, as its users event says.
struct UsersCount {
    int count = 0;
};

// One site of the cloud account with its devices, in the account's order.
// The cloud account builds these; the state only carries them.
struct CloudSite {
    std::string name;
    std::vector<DevicePtr> devices;
};

// The observable state of the application. The controller agent and the
// navigation shell write it; the screens listen and read, and never call back
// into it. Main thread only. Every field lives as long as the object; only
// the values change.
class AppStateNotifiers {
public:
    AppStateNotifiers() = default;
    AppStateNotifiers(const AppStateNotifiers&) = delete;
    AppStateNotifiers& operator=(const AppStateNotifiers&) = delete;

    ValueNotifier<SharedList<DevicePtr>> localDevices{newList<DevicePtr>()};
    ValueNotifier<SharedList<DevicePtr>> manualDevices{newList<DevicePtr>()};
    ValueNotifier<SharedList<CloudSite>> cloudSites{newList<CloudSite>()};
    ValueNotifier<DevicePtr> currentDevice{nullptr};
    ValueNotifier<DevicePtr> connectingDevice{nullptr};
    ValueNotifier<std::optional<Pair<DevicePtr, int>>> probedDevice{std::nullopt};
    ValueNotifier<bool> pollingActive{false};
    ValueNotifier<std::optional<UsersCount>> remoteUsers{std::nullopt};
    EventNotifier<DevicePtr> passwordRequest{nullptr};
    EventNotifier<std::optional<PopupMessage>> popupMessage{std::nullopt};
    EventNotifier<Event> statusEvent{Event::deviceDisconnected};
    ValueNotifier<SharedList<Zone>> zones{newList<Zone>()};
    // Inverted after every in-place change of the scene states inside `zones`,
    // so that each change notifies; listeners then reread the zones.
    ValueNotifier<bool> scenesChanged{false};
    ValueNotifier<bool> cloudSignedIn{false};
    // A copy of the state of the last merged scene that is running or paused.
    ValueNotifier<std::optional<SceneRuntimeState>> activeSceneState{std::nullopt};
    ValueNotifier<RXMessagePtr> lastDeviceStatus{nullptr};
    ValueNotifier<std::optional<int>> networkInterfaceCount{std::nullopt};
    // Goes up by one with every disconnect asked of the agent, by whoever
    // asks: what was still under way for the attempt it ends (the read of a
    // remembered password) must connect nothing when it completes.
    ValueNotifier<std::uint64_t> disconnectsAsked{0};
    // Tops of the dimmer slider's and of the speed and extra-colour sliders'
    // ranges; readers take 100 for none. Not observable.
    std::optional<int> dimmerRange;
    std::optional<int> extraColourRange;

    // The flip rule for `scenesChanged`.
    void flipScenesChanged() { scenesChanged.setValue(!scenesChanged.value()); }

    static constexpr int defaultRange = 100;
    int dimmerRangeOrDefault() const { return dimmerRange.value_or(defaultRange); }
    int extraColourRangeOrDefault() const { return extraColourRange.value_or(defaultRange); }
};

}  // namespace qr
