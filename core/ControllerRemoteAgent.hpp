#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "core/ControlIdentifier.hpp"
#include "core/ControllerAgent.hpp"
#include "core/RemoteAccess.hpp"
#include "core/RemoteAgent.hpp"
#include "core/SceneActions.hpp"
#include "device/base/LivenessGuard.hpp"
#include "device/base/Scheduler.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/TXMessage.hpp"
#include "device/protocol/TriggerCommand.hpp"
#include "device/remote/RemoteRequests.hpp"
#include "device/showmap/SceneStateUpdate.hpp"
#include "device/showmap/Zone.hpp"

class QObject;

namespace qr {

class FavouritesRepository;
class RemoteReply;
class ScenesStatusEvent;

// The agent's waits; tests shorten them.
struct AgentTimings {
    // How long a device that names its scenes may take for the first name.
    std::chrono::milliseconds sceneNamesLimit{2000};
    // The pause before each status request to a device whose family spaces
    // them (FamilyTraits::spacesStatusRequests).
    std::chrono::milliseconds statusRequestSpacing{12};
};

// The application's agent: the only main-side object that talks to the
// worker. Screens and the navigation shell call its requests; the results come
// back only through the app state.
class ControllerRemoteAgent : public RemoteAgent, public ControllerAgent {
public:
    static constexpr std::string_view showMapPath = "Show1/show_map.xml";

    // An empty spawner spawns the real engine worker. Without a favourites
    // repository the zones are published without favourites.
    explicit ControllerRemoteAgent(AppStateNotifiers& notifiers, WorkerSpawner spawner = {},
                                   FavouritesRepository* favourites = nullptr,
                                   AgentTimings timings = {},
                                   Scheduler& scheduler = Scheduler::system());
    ~ControllerRemoteAgent() override;

    void start() override { RemoteAgent::start(); }
    const DevicePtr& device() const override { return RemoteAgent::device(); }

    // ---- Requests: each posts one message, dropped while unlinked ----
    void startPolling() override;
    void selectControllers();
    void disconnect(DisconnectCause cause) override;
    void connectLocal(const Device& device, std::optional<std::string> password) override;
    void connectRemote(const Device& device, std::string url, std::string path,
                       std::string token) override;
    // A port outside 1 to 65535 probes nothing and logs an error.
    void probeAddress(Ipv4Address address, int port) override;
    void sendLocalMessage(TXMessagePtr message, std::optional<std::string> key = std::nullopt);
    void sendRemoteRequest(RemoteRequestPtr request);
    void requestShowMap();
    void requestZoneMap();

    // ---- Cloud devices: through the cloud account, ending in connectRemote ----
    // The account that knows the cloud devices' remote access; none (the
    // default) makes every cloud connect fail. Not owned: it must outlive the
    // agent, or be reset to none before it goes.
    void setRemoteAccessProvider(RemoteAccessProvider* provider) { remoteAccess_ = provider; }
    // Looks up the device's remote access and, when the device may be used,
    // posts the connect request. `done` hears whether the request was posted
    // (the outcome arrives as events): false for a device without a remote id,
    // without an account, for a lookup that gives nothing, says the device
    // cannot be used or names no valid address. Immediate failures call `done`
    // before returning; a completion that arrives after the agent is gone is
    // dropped.
    void connectCloudDevice(const Device& device, std::function<void(bool posted)> done) override;
    // Stores the device's password in the cloud, then connects as above. A
    // refused password shows "Authentication error" and posts nothing. `done`
    // runs when either has happened; a device without a remote id does nothing
    // and runs it at once.
    void connectCloudDeviceWithPassword(const Device& device, std::string password,
                                        std::function<void()> done) override;
    // A lookup still under way then posts nothing (its `done` hears false), a
    // connect already posted is disconnected, and one that the engine
    // completes all the same never makes its device current: it is
    // disconnected. Each is logged.
    bool cloudSignInEnded() override;

    // ---- Queries on the connected device; nothing is posted ----
    bool isRemoteDevice() const override;
    bool isBrondPanelDevice() const override;
    bool sceneStopOnTapAllowed() const override;

    // ---- Scene actions ----
    // The messages of the connected device's kind for one action on `scene`,
    // posted in order: remote requests for a cloud device, TX messages keyed by
    // the control for a local controller, nothing otherwise.
    void sendAction(const ZoneScene& scene, TriggerCommand command,
                    std::optional<ControlIdentifier> control,
                    const SceneActionOptions& options) override;
    // One panel button message each, keyed "brondButton"; nothing without a
    // connected device.
    void sendBrond1Button(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                          std::uint8_t value) override;
    void sendBrondButton(ButtonEvent event, std::uint8_t buttonCode, std::uint16_t value) override;
    // The status requests of the connected local controller for the current
    // zones, spaced when its family asks for it; nothing for a cloud device.
    // They go to the worker as status requests: a paced device gets them only
    // while no command waits, and a request still waiting for its scene is not
    // repeated.
    void requestInitialStatus() override;

protected:
    // The worker's reports, bound as the link's handlers.
    virtual void onStatusEvent(Event event, const DevicePtr& device,
                               const std::optional<std::string>& text,
                               const std::optional<std::string>& error);
    virtual void onLocalDevices(const std::vector<DevicePtr>& devices, const DevicePtr& newDevice);
    virtual void onFileReceived(const std::string& path, const Bytes& bytes);
    virtual void onFileFailed(const std::string& path);
    virtual void onLocalMessage(const RXMessagePtr& message,
                                std::optional<Ipv4Address> receivingInterface,
                                std::optional<Ipv4Address> sender);
    virtual void onRemoteEvent(const std::shared_ptr<const RemoteEvent>& event);
    virtual void onNetworkInterfaces(const std::vector<Ipv4Address>& addresses);

    // ---- Steps of the handlers ----
    void onDeviceConnecting(const DevicePtr& device);
    void onDeviceConnected(const DevicePtr& device);
    void onDeviceDisconnected();
    void updateValueRanges();
    void loadDefaultZones();
    void onShowMapFile(const Bytes& bytes);
    void showShowMapError();
    void onSceneNameRecord(const SceneNameRXMessage& record);
    void showSceneNamesError();
    std::vector<Zone> attachSceneStates(std::vector<Zone> zones) const;
    // Publishes the zones with their favourites, then runs `then`. Dropped
    // when the connection ends or changes meanwhile.
    void applyZones(std::vector<Zone> zones, std::function<void()> then = {});
    void applySceneStateUpdate(const SceneStateUpdate& update, std::size_t zonePosition);

    bool sceneNamesWaiting() const { return sceneNamesWaiting_; }
    bool sceneNamesTimerActive() const;

private:
    using Step = std::function<void()>;

    // What a cloud device's events and replies change, one operation each.
    class RemoteEventHandler;
    // True when it announced a change of the scenes.
    bool applyLocalUpdate(const SceneStateUpdate& update);
    void applyRemoteScenes(const ScenesStatusEvent& event);
    void showReplyError(const RemoteReply& reply);
    void cancelSceneNamesTimer();
    // Runs `step` later unless the agent is gone or the connection has changed.
    void later(std::chrono::milliseconds delay, Step step);
    // A popup's action that disconnects, and does nothing once the agent is gone.
    Step disconnectStep();
    void postStatusRequests(std::vector<TXMessagePtr> requests, std::size_t next,
                            std::uint64_t connection);
    void sendStatusRequest(TXMessagePtr request);
    int extraColourCount() const;
    // False for a connected cloud device whose connect was asked for under a
    // sign-in that has ended since; that device is forgotten and disconnected.
    bool acceptsConnected(const Device& device);
    // A failed connect is over in the engine, which disconnected on its own.
    void settleCloudConnect() {
        if (cloudConnect_) {
            cloudConnect_->settled = true;
        }
    }

    AppStateNotifiers& notifiers_;
    FavouritesRepository* favourites_;
    RemoteAccessProvider* remoteAccess_ = nullptr;
    AgentTimings timings_;
    Scheduler& scheduler_;
    // The steps waiting to run later; destroying them cancels them.
    std::list<std::unique_ptr<Alarm>> laterSteps_;
    // The scene-name limit; set while the wait for the first name runs.
    std::unique_ptr<Alarm> sceneNamesTimer_;
    bool sceneNamesWaiting_ = false;
    std::vector<Zone> pendingZones_;
    // Goes up with every connect and disconnect, so that the steps of one
    // connection never act on the next.
    std::uint64_t connection_ = 0;
    // Goes up with every end of the cloud sign-in, so that a cloud connect
    // asked for under one sign-in never completes under the next.
    std::uint64_t cloudSignIn_ = 0;
    // The last cloud connect posted, until a device is reported connected.
    struct PostedCloudConnect {
        std::uint64_t signIn = 0;
        std::string name;
        // A disconnect went out after it: the engine ends it, connected or not.
        bool disconnectPosted = false;
        // An error or a refusal was reported since: no longer under way.
        bool settled = false;
    };
    std::optional<PostedCloudConnect> cloudConnect_;
    // Completions that may arrive after the agent is gone check this first.
    LivenessGuard alive_;
};

}  // namespace qr
