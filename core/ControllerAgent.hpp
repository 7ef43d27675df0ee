#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ControlIdentifier.hpp"
#include "core/SceneActions.hpp"
#include "device/base/Ipv4Address.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/TriggerCommand.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// The controller agent as the screens and the navigation shell see it. Its
// requests post to the connection engine and return at once; what they lead
// to arrives only through the app state notifiers. Main thread only.
//
// The default arguments live here and nowhere else, so that every caller
// gets the same ones whatever type it holds the agent by.
// Why the device is disconnected: the user or the shell asked for it (the
// device gets its quit message and an orderly close), or the link is lost
// with the network (it is reset: nothing written into it reaches the device
// when the network comes back).
enum class DisconnectCause { asked, linkLost };

class ControllerAgent {
public:
    virtual ~ControllerAgent() = default;
    ControllerAgent(const ControllerAgent&) = delete;
    ControllerAgent& operator=(const ControllerAgent&) = delete;

    // Spawns the engine worker, once; a second call does nothing.
    virtual void start() = 0;

    // ---- Requests: each posts one message, dropped until the worker is linked ----
    virtual void startPolling() = 0;
    // Also counted in AppStateNotifiers::disconnectsAsked, posted or not.
    virtual void disconnect(DisconnectCause cause = DisconnectCause::asked) = 0;
    virtual void connectLocal(const Device& device,
                              std::optional<std::string> password = std::nullopt) = 0;
    virtual void connectRemote(const Device& device, std::string url, std::string path,
                               std::string token) = 0;
    // A port outside 1 to 65535 probes nothing.
    virtual void probeAddress(Ipv4Address address, int port) = 0;

    // A cloud device's connect through the cloud account. `done` hears
    // whether the connect request was posted; the outcome arrives as events.
    virtual void connectCloudDevice(const Device& device,
                                    std::function<void(bool posted)> done = {}) = 0;
    // Stores the device's password in the cloud first; a refused password
    // shows "Authentication error" and connects nothing.
    virtual void connectCloudDeviceWithPassword(const Device& device, std::string password,
                                                std::function<void()> done = {}) = 0;
    // The cloud account's sign-in has ended (a sign-out, the user's or after
    // refused tokens): its cloud connects end with it. True when a connect
    // the engine had been asked for was ended, of which the engine says
    // nothing; a local connect is left as it is.
    virtual bool cloudSignInEnded() = 0;

    // ---- Scene actions ----
    virtual void sendAction(const ZoneScene& scene, TriggerCommand command,
                            std::optional<ControlIdentifier> control,
                            const SceneActionOptions& options = {}) = 0;
    virtual void sendBrond1Button(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                                  std::uint8_t value) = 0;
    virtual void sendBrondButton(ButtonEvent event, std::uint8_t buttonCode,
                                 std::uint16_t value) = 0;
    // Asks the connected controller for the state of every scene of the
    // current zones.
    virtual void requestInitialStatus() = 0;

    // ---- The connected device; nothing is posted ----
    // The connected device as the engine last reported it; null when none.
    virtual const DevicePtr& device() const = 0;
    virtual bool isRemoteDevice() const = 0;
    virtual bool isBrondPanelDevice() const = 0;
    virtual bool sceneStopOnTapAllowed() const = 0;

protected:
    ControllerAgent() = default;
};

}  // namespace qr
