#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "core/ControlIdentifier.hpp"
#include "core/RemoteAgent.hpp"
#include "core/SceneActions.hpp"
#include "device/model/ProtocolValues.hpp"
#include "device/model/TriggerCommand.hpp"
#include "device/protocol/TXMessage.hpp"
#include "device/remote/RemoteRequests.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// A device the program talks to over the local network with scene control:
// the UDP and TCP controller classes. Software products and cloud devices are
// not.
bool isLocalController(const Device& device);

// The application's agent: the only main-side object that talks to the
// worker. Screens and the navigation shell call its requests; the results come
// back only through the app state.
class ControllerRemoteAgent : public RemoteAgent {
public:
    static constexpr std::string_view showMapPath = "Show1/show_map.xml";

    // An empty spawner spawns the real engine worker.
    explicit ControllerRemoteAgent(AppStateNotifiers& notifiers, WorkerSpawner spawner = {});

    AppStateNotifiers& notifiers() const { return notifiers_; }

    // ---- Requests: each posts one message, dropped while unlinked ----
    void startPolling();
    void selectControllers();
    void disconnect();
    void connectLocal(const Device& device, std::optional<std::string> password = std::nullopt);
    void connectRemote(const Device& device, std::string url, std::string path, std::string token);
    // A port outside 1 to 65535 probes nothing and logs an error.
    void probeAddress(Ipv4Address address, int port);
    void sendLocalMessage(TXMessagePtr message, std::optional<std::string> key = std::nullopt);
    void sendRemoteRequest(RemoteRequestPtr request);
    void requestShowMap();
    void requestZoneMap();
    // Connecting a cloud device (looking up its remote access, setting its
    // password) goes through the cloud account and ends in connectRemote.

    // ---- Queries on the connected device; nothing is posted ----
    bool isRemoteDevice() const;
    bool isBrondPanelDevice() const;
    bool sceneStopOnTapAllowed() const;

    // ---- Scene actions ----
    // The messages of the connected device's kind for one action on `scene`,
    // posted in order: remote requests for a cloud device, TX messages keyed by
    // the control for a local controller, nothing otherwise.
    void sendAction(const ZoneScene& scene, TriggerCommand command,
                    std::optional<ControlIdentifier> control,
                    const SceneActionOptions& options = {});
    // One panel button message each, keyed "brondButton"; nothing without a
    // connected device.
    void sendBrond1Button(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                          std::uint8_t value);
    void sendBrondButton(ButtonEvent event, std::uint8_t buttonCode, std::uint16_t value);

protected:
    // The worker's reports, bound as the link's handlers.
    virtual void onStatusEvent(Event event, const DevicePtr& device,
                               const std::optional<std::string>& text,
                               const std::optional<std::string>& error);
    virtual void onLocalDevices(const std::vector<DevicePtr>& devices, const DevicePtr& newDevice);
    virtual void onFileReceived(const std::string& path, const Bytes& bytes);
    virtual void onLocalMessage(const RXMessagePtr& message,
                                std::optional<Ipv4Address> receivingInterface,
                                std::optional<Ipv4Address> sender);
    virtual void onRemoteEvent(const std::shared_ptr<const RemoteEvent>& event);
    virtual void onNetworkInterfaces(const std::vector<Ipv4Address>& addresses);

private:
    AppStateNotifiers& notifiers_;
};

}  // namespace qr
