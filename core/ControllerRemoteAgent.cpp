#include "core/ControllerRemoteAgent.hpp"

#include <QObject>

#include <utility>

#include "core/AgentZones.hpp"
#include "core/favourites/FavouritesRepository.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "device/showmap/ShowMapImporter.hpp"

namespace qr {
namespace {

constexpr const char* tag = "ControllerRemoteAgent";

bool isRunningOrPaused(const std::optional<SceneRuntimeState>& state) {
    return state &&
           (state->playState == SceneState::running || state->playState == SceneState::paused);
}

// The values of a received state that are present replace the scene's; the
// modified flag and the priority follow rules of their own.
void mergeReported(SceneRuntimeState& st, const SceneRuntimeState& u) {
    if (u.speed) {
        st.speed = u.speed;
    }
    if (u.colour) {
        st.colour = u.colour;
    }
    if (u.dimmer) {
        st.dimmer = u.dimmer;
    }
}

void mergeExtrasAndPlay(SceneRuntimeState& st, const SceneRuntimeState& u) {
    for (ExtraColourValue& own : st.extraColours) {
        for (const ExtraColourValue& received : u.extraColours) {
            if (received.index == own.index && received.value) {
                own.value = received.value;
                break;
            }
        }
    }
    if (u.saturation) {
        st.saturation = u.saturation;
    }
    if (u.playState) {
        st.playState = u.playState;
    }
}

}  // namespace

ControllerRemoteAgent::ControllerRemoteAgent(AppStateNotifiers& notifiers, WorkerSpawner spawner,
                                             FavouritesRepository* favourites, AgentTimings timings,
                                             Scheduler& scheduler)
    : RemoteAgent(DeviceSet::controllers, true, std::move(spawner)),
      notifiers_(notifiers),
      favourites_(favourites),
      timings_(timings),
      scheduler_(scheduler),
      sceneNamesTimer_(std::make_unique<Alarm>(scheduler, [this] { showSceneNamesError(); })) {
    // Bound through lambdas so that the calls dispatch to the methods of the
    // complete object.
    setHandlers({
        .event =
            [this](Event event, const DevicePtr& device, const std::optional<std::string>& text,
                   const std::optional<std::string>& error) {
                onStatusEvent(event, device, text, error);
            },
        .localMessage =
            [this](const RXMessagePtr& message, std::optional<Ipv4Address> receivingInterface,
                   std::optional<Ipv4Address> sender) {
                onLocalMessage(message, receivingInterface, sender);
            },
        .remoteEvent =
            [this](const std::shared_ptr<const RemoteEvent>& event) { onRemoteEvent(event); },
        .deviceList = [this](const std::vector<DevicePtr>& devices,
                             const DevicePtr& newDevice) { onLocalDevices(devices, newDevice); },
        .file = [this](const std::string& path,
                       const Bytes& bytes) { onFileReceived(path, bytes); },
        .fileFailed = [this](const std::string& path) { onFileFailed(path); },
        .interfaceList =
            [this](const std::vector<Ipv4Address>& addresses) { onNetworkInterfaces(addresses); },
    });
}

// ---- Requests ---------------------------------------------------------------

void ControllerRemoteAgent::startPolling() {
    send(std::make_shared<StartPollingWorkerMessage>());
}

void ControllerRemoteAgent::selectControllers() {
    selectDeviceSet();
}

void ControllerRemoteAgent::disconnect(DisconnectCause cause) {
    if (cloudConnect_) {
        cloudConnect_->disconnectPosted = true;
    }
    send(std::make_shared<DisconnectWorkerMessage>(cause == DisconnectCause::linkLost));
    notifiers_.disconnectsAsked.setValue(notifiers_.disconnectsAsked.value() + 1);
}

void ControllerRemoteAgent::connectLocal(const Device& device,
                                         std::optional<std::string> password) {
    send(std::make_shared<ConnectLocalWorkerMessage>(device, std::move(password)));
}

void ControllerRemoteAgent::connectRemote(const Device& device, std::string url, std::string path,
                                          std::string token) {
    cloudConnect_ = PostedCloudConnect{.signIn = cloudSignIn_, .name = device.name()};
    send(std::make_shared<ConnectRemoteWorkerMessage>(device, std::move(url), std::move(path),
                                                      std::move(token)));
}

void ControllerRemoteAgent::probeAddress(Ipv4Address address, int port) {
    // The worker takes 16-bit ports; anything else would probe some other port.
    if (port < 1 || port > 65535) {
        logError(tag, "Invalid TCP port " + std::to_string(port) + " for " + address.toString());
        return;
    }
    send(std::make_shared<ProbeWorkerMessage>(
        address, std::vector<std::uint16_t>{static_cast<std::uint16_t>(port)}));
}

void ControllerRemoteAgent::sendLocalMessage(TXMessagePtr message, std::optional<std::string> key) {
    if (!message) {
        return;
    }
    send(std::make_shared<TXWorkerMessage>(std::move(message), std::move(key)));
}

void ControllerRemoteAgent::sendRemoteRequest(RemoteRequestPtr request) {
    if (!request) {
        return;
    }
    send(std::make_shared<RemoteRequestWorkerMessage>(std::move(request)));
}

void ControllerRemoteAgent::requestShowMap() {
    send(std::make_shared<LoadShowMapWorkerMessage>(std::string(showMapPath)));
}

void ControllerRemoteAgent::requestZoneMap() {
    sendRemoteRequest(std::make_shared<const ReadZoneMapRequest>(false));
}

// ---- Cloud devices ----------------------------------------------------------

void ControllerRemoteAgent::connectCloudDevice(const Device& device,
                                               std::function<void(bool posted)> done) {
    auto finish = [done = std::move(done)](bool posted) {
        if (done) {
            done(posted);
        }
    };
    const auto* cloud = dynamic_cast<const CloudDevice*>(&device);
    if (cloud == nullptr || cloud->remoteId().empty()) {
        finish(false);
        return;
    }
    if (remoteAccess_ == nullptr) {
        logError(tag, "No cloud account to reach " + device.name());
        finish(false);
        return;
    }
    // The caller's device may be gone by the time the lookup ends.
    std::shared_ptr<const Device> copy = device.clone();
    remoteAccess_->fetchRemoteAccess(
        cloud->remoteId(),
        [this, alive = alive_.watch(), copy = std::move(copy), finish = std::move(finish),
         signIn = cloudSignIn_](std::optional<RemoteAccess> access) {
            if (!alive.alive()) {
                return;
            }
            // The reply may well be a good one: the server answered what was
            // asked before the sign-out.
            if (signIn != cloudSignIn_) {
                logInfo(tag, "The sign-in ended while the remote access of " + copy->name() +
                                 " was looked up: it is not connected");
                finish(false);
                return;
            }
            if (!access) {
                finish(false);
                return;
            }
            if (!access->canBeUsed) {
                logInfo(tag, "The cloud says " + copy->name() + " cannot be used now");
                finish(false);
                return;
            }
            std::optional<std::string> address =
                webSocketAddress(access->websocketDomain, access->websocketPort);
            if (!address) {
                // The domain is not repeated: it is whatever the server sent.
                logError(tag, "The remote access of " + copy->name() +
                                  " names no valid address (port " +
                                  std::to_string(access->websocketPort) + ")");
                finish(false);
                return;
            }
            connectRemote(*copy, std::move(*address), std::move(access->websocketPath),
                          std::move(access->token));
            finish(true);
        });
}

void ControllerRemoteAgent::connectCloudDeviceWithPassword(const Device& device,
                                                           std::string password,
                                                           std::function<void()> done) {
    if (!done) {
        done = [] {};
    }
    const auto* cloud = dynamic_cast<const CloudDevice*>(&device);
    if (cloud == nullptr || cloud->remoteId().empty()) {
        done();
        return;
    }
    std::shared_ptr<const Device> copy = device.clone();
    auto onStored = [this, alive = alive_.watch(), copy = std::move(copy), done = std::move(done),
                     signIn = cloudSignIn_](bool accepted) {
        if (!alive.alive()) {
            return;
        }
        if (signIn != cloudSignIn_) {
            logInfo(tag, "The sign-in ended while the password of " + copy->name() +
                             " was stored: it is not connected");
            done();
            return;
        }
        if (accepted) {
            connectCloudDevice(*copy, [done](bool) { done(); });
            return;
        }
        notifiers_.popupMessage.emit(PopupMessage{
            .action = {},
            .title = "Authentication error",
            .text = "Please try again.",
        });
        done();
    };
    if (remoteAccess_ == nullptr) {
        logError(tag, "No cloud account to reach " + device.name());
        onStored(false);
        return;
    }
    remoteAccess_->setDevicePassword(cloud->remoteId(), password, std::move(onStored));
}

bool ControllerRemoteAgent::cloudSignInEnded() {
    ++cloudSignIn_;
    if (!cloudConnect_ || cloudConnect_->disconnectPosted || cloudConnect_->settled) {
        return false;
    }
    logInfo(tag, "The sign-in ended while " + cloudConnect_->name +
                     " was connecting: the connect is ended");
    disconnect(DisconnectCause::asked);
    return true;
}

bool ControllerRemoteAgent::acceptsConnected(const Device& device) {
    const std::optional<PostedCloudConnect> posted = std::exchange(cloudConnect_, std::nullopt);
    if (!device.isCloudDevice() || !posted || posted->signIn == cloudSignIn_) {
        return true;
    }
    logInfo(tag, device.name() + " connected under a sign-in that has ended: it is disconnected");
    forgetDevice();
    // A disconnect posted since reaches the engine after this connect and
    // ends it; a second one could end whatever was asked for after it.
    if (!posted->disconnectPosted) {
        disconnect(DisconnectCause::asked);
    }
    return false;
}

// ---- Queries ----------------------------------------------------------------

bool ControllerRemoteAgent::isRemoteDevice() const {
    return device() && device()->isCloudDevice();
}

bool ControllerRemoteAgent::isBrondPanelDevice() const {
    return device() && device()->family().hasBrondPanel;
}

bool ControllerRemoteAgent::sceneStopOnTapAllowed() const {
    return !device() || device()->family().allowsSceneStopOnTap;
}

ControllerRemoteAgent::~ControllerRemoteAgent() = default;

// ---- Worker reports ---------------------------------------------------------

void ControllerRemoteAgent::onStatusEvent(Event event, const DevicePtr& device,
                                          const std::optional<std::string>& text,
                                          const std::optional<std::string>& /*error*/) {
    switch (event) {
        case Event::startup:
            // Polling can only be asked for once the link exists, which is
            // what startup reports.
            notifiers_.statusEvent.emit(event);
            startPolling();
            break;
        case Event::pollingStarted:
            logInfo(tag, "pollingStarted");
            notifiers_.statusEvent.emit(event);
            notifiers_.pollingActive.setValue(true);
            break;
        case Event::pollingFinished:
            logInfo(tag, "pollingFinished");
            notifiers_.statusEvent.emit(event);
            notifiers_.pollingActive.setValue(false);
            break;
        case Event::probedDevice:
            if (const auto* tcp = dynamic_cast<const TcpDevice*>(device.get())) {
                notifiers_.probedDevice.setValue(Pair<DevicePtr, int>{device, tcp->port()});
            }
            break;
        case Event::deviceConnecting:
            if (device) {
                onDeviceConnecting(device);
            }
            break;
        case Event::deviceConnected:
            if (device && acceptsConnected(*device)) {
                onDeviceConnected(device);
            }
            break;
        case Event::deviceDisconnected:
        case Event::shutdown:
            onDeviceDisconnected();
            break;
        case Event::error:
            settleCloudConnect();
            notifiers_.statusEvent.emit(event);
            logError(tag, "Error from remote agent: " + text.value_or("null"));
            break;
        case Event::errorTimeout:
            settleCloudConnect();
            notifiers_.statusEvent.emit(event);
            break;
        case Event::responseStatusInvalidLoginPassword:
            settleCloudConnect();
            if (device) {
                notifiers_.passwordRequest.emit(device);
            }
            notifiers_.statusEvent.emit(event);
            break;
        default:
            // Probing progress and the other response statuses concern
            // nobody on the main side.
            break;
    }
}

void ControllerRemoteAgent::onLocalDevices(const std::vector<DevicePtr>& devices,
                                           const DevicePtr& /*newDevice*/) {
    notifiers_.localDevices.setValue(newList(devices));
}

void ControllerRemoteAgent::onFileReceived(const std::string& path, const Bytes& bytes) {
    if (path == showMapPath) {
        onShowMapFile(bytes);
    }
}

void ControllerRemoteAgent::onFileFailed(const std::string& path) {
    // The engine gave the show map up (larger than any show map can be, or
    // sent broken): to the user it is as unusable as one that does not read.
    if (path == showMapPath) {
        showShowMapError();
    }
}

void ControllerRemoteAgent::onLocalMessage(const RXMessagePtr& message,
                                           std::optional<Ipv4Address> /*receivingInterface*/,
                                           std::optional<Ipv4Address> /*sender*/) {
    if (!message || !device() || !isLocalController(*device())) {
        return;
    }
    bool announced = false;
    if (const std::optional<SceneStateUpdate> update = device()->sceneStateUpdate(*message);
        update && !notifiers_.zones.value()->empty()) {
        announced = applyLocalUpdate(*update);
    }
    const auto showStatus = [this, &message] { notifiers_.lastDeviceStatus.setValue(message); };
    visitRX(
        *message,
        [this, announced](const Brond1LedRXMessage&) {
            // A Brond 1 LED report changes the device's panel fields (its
            // page, mode, level or lamps) even where no scene changes: the
            // screens that show the panel rebuild on the scene announcement
            // all the same.
            if (!announced && device()->family().brondPanel == BrondPanel::brond1) {
                notifiers_.flipScenesChanged();
            }
        },
        [&](const Brond5StatusRXMessage&) { showStatus(); },
        [&](const UiStatusV2RXMessage&) { showStatus(); },
        [this](const SceneNameRXMessage& record) { onSceneNameRecord(record); });
}

// The start reply is the connector's business; the events without an answer
// here carry nothing the screens show.
class ControllerRemoteAgent::RemoteEventHandler final : public RemoteEventVisitor {
public:
    explicit RemoteEventHandler(ControllerRemoteAgent& agent) : agent_(agent) {}

    void visit(const SceneCommandReply& reply) override { agent_.showReplyError(reply); }
    void visit(const SceneValueReply& reply) override { agent_.showReplyError(reply); }
    void visit(const SetColorReply& reply) override { agent_.showReplyError(reply); }
    void visit(const RemoteStartReply& /*reply*/) override {}

    void visit(const ZoneMapEvent& event) override {
        agent_.applyZones(agent_.attachSceneStates(event.zones()));
    }
    void visit(const ZonesEvent& /*event*/) override {}
    void visit(const RemoteStatusEvent& event) override {
        if (event.showUpdated()) {
            agent_.disconnect(DisconnectCause::asked);
        }
    }
    void visit(const ScenesStatusEvent& event) override { agent_.applyRemoteScenes(event); }
    void visit(const ConnectionClosedEvent& /*event*/) override {
        agent_.disconnect(DisconnectCause::asked);
    }
    void visit(const QuotasEvent& /*event*/) override {}
    void visit(const ControllerStateChangeEvent& /*event*/) override {}
    void visit(const SceneModifierModeEvent& /*event*/) override {}
    void visit(const RoomInfosEvent& event) override {
        agent_.notifiers_.remoteUsers.setValue(UsersCount{event.socketsCount()});
    }

private:
    ControllerRemoteAgent& agent_;
};

void ControllerRemoteAgent::onRemoteEvent(const std::shared_ptr<const RemoteEvent>& event) {
    if (!event || !isRemoteDevice()) {
        return;
    }
    RemoteEventHandler handler(*this);
    event->accept(handler);
}

void ControllerRemoteAgent::onNetworkInterfaces(const std::vector<Ipv4Address>& addresses) {
    notifiers_.networkInterfaceCount.setValue(static_cast<int>(addresses.size()));
}

// ---- Connection -------------------------------------------------------------

void ControllerRemoteAgent::onDeviceConnecting(const DevicePtr& device) {
    notifiers_.connectingDevice.setValue(device);
    notifiers_.statusEvent.emit(Event::deviceConnecting);
}

void ControllerRemoteAgent::onDeviceConnected(const DevicePtr& device) {
    ++connection_;
    notifiers_.currentDevice.setValue(device);
    notifiers_.statusEvent.emit(Event::deviceConnected);
    if (device->isCloudDevice()) {
        requestZoneMap();
    } else if (device->type().hasShowMap()) {
        requestShowMap();
    } else {
        loadDefaultZones();
    }
    updateValueRanges();
}

void ControllerRemoteAgent::onDeviceDisconnected() {
    ++connection_;
    notifiers_.currentDevice.setValue(nullptr);
    notifiers_.zones.setValue(newList<Zone>());
    notifiers_.statusEvent.emit(Event::deviceDisconnected);
    notifiers_.lastDeviceStatus.setValue(nullptr);
    notifiers_.activeSceneState.setValue(std::nullopt);
    cancelSceneNamesTimer();
    sceneNamesWaiting_ = false;
    pendingZones_.clear();
}

void ControllerRemoteAgent::updateValueRanges() {
    if (!device()) {
        return;
    }
    if (isRemoteDevice()) {
        notifiers_.dimmerRange = AppStateNotifiers::defaultRange;
        notifiers_.extraColourRange = AppStateNotifiers::defaultRange;
    } else if (isLocalController(*device())) {
        const SceneScales scales = device()->scales().value_or(SceneScales{});
        notifiers_.extraColourRange = scales.speedScale;
        notifiers_.dimmerRange = scales.dimmerScale;
    }
}

// ---- Zone sources -----------------------------------------------------------

void ControllerRemoteAgent::loadDefaultZones() {
    if (!device()) {
        return;
    }
    const int firmwareVersion = device()->firmwareVersion();
    std::optional<std::vector<Zone>> zones =
        buildDefaultZones(device()->identifier(), firmwareVersion,
                          [this](TXMessagePtr message) { sendLocalMessage(std::move(message)); });
    if (!zones) {
        return;
    }
    const std::optional<DefaultZoneLayout>& layout = device()->family().defaultZones;
    if (!layout || !layout->readsSceneNames(firmwareVersion)) {
        applyZones(std::move(*zones), [this] { requestInitialStatus(); });
        return;
    }
    pendingZones_ = std::move(*zones);
    sceneNamesWaiting_ = true;
    sceneNamesTimer_->setAfter(timings_.sceneNamesLimit.count());
}

void ControllerRemoteAgent::onSceneNameRecord(const SceneNameRXMessage& record) {
    // Outside a wait there is no zone list to fill, and an end record would
    // publish an empty one over the device's zones.
    if (!sceneNamesWaiting_) {
        return;
    }
    cancelSceneNamesTimer();
    if (std::optional<ZoneScene> scene = sceneFromNameRecord(record)) {
        if (!pendingZones_.empty()) {
            pendingZones_.back().scenes.push_back(std::move(*scene));
        }
        return;
    }
    sceneNamesWaiting_ = false;
    std::vector<Zone> zones = std::move(pendingZones_);
    pendingZones_ = {};
    applyZones(std::move(zones), [this] { requestInitialStatus(); });
}

void ControllerRemoteAgent::showSceneNamesError() {
    cancelSceneNamesTimer();
    notifiers_.popupMessage.emit(PopupMessage{
        .action = disconnectStep(),
        .title = "Scenes error",
        .text = "A problem occurred while getting the scene names.",
    });
}

void ControllerRemoteAgent::onShowMapFile(const Bytes& bytes) {
    std::optional<ShowMap> map = ShowMapImporter::import(bytes);
    if (!map) {
        showShowMapError();
        return;
    }
    applyZones(attachSceneStates(std::move(map->zones)), [this] { requestInitialStatus(); });
}

void ControllerRemoteAgent::showShowMapError() {
    notifiers_.popupMessage.emit(PopupMessage{
        .action = disconnectStep(),
        .title = "Show error",
        .text = "A problem occurred while reading show.",
    });
}

std::vector<Zone> ControllerRemoteAgent::attachSceneStates(std::vector<Zone> zones) const {
    if (!device()) {
        return {};
    }
    const int n = extraColourCount();
    for (Zone& zone : zones) {
        for (ZoneScene& scene : zone.scenes) {
            SceneRuntimeState state;
            state.playState = SceneState::stopped;
            state.extraColours = emptyExtraColourValues(n);
            scene.state = std::move(state);
        }
    }
    return zones;
}

void ControllerRemoteAgent::applyZones(std::vector<Zone> zones, std::function<void()> then) {
    // The repository hands the zones back also when its file fails (without
    // favourites, the failure logged), so a connected device always gets
    // its scenes.
    auto publish = [this, alive = alive_.watch(), connection = connection_,
                    then = std::move(then)](ZoneList loaded) {
        if (!alive.alive() || connection != connection_) {
            return;
        }
        notifiers_.zones.setValue(newList(std::move(loaded)));
        if (then) {
            then();
        }
    };
    if (device() && favourites_ != nullptr) {
        favourites_->loadForDevice(device()->serial(), std::move(zones), std::move(publish));
    } else {
        publish(std::move(zones));
    }
}

// ---- Status requests --------------------------------------------------------

void ControllerRemoteAgent::requestInitialStatus() {
    if (!device() || !isLocalController(*device())) {
        return;
    }
    const FamilyTraits& family = device()->family();
    if (family.asksMasterVersionFirst) {
        sendLocalMessage(std::make_shared<MasterVersionTXMessage>());
    }
    std::vector<TXMessagePtr> requests = device()->statusRequests(*notifiers_.zones.value());
    if (!family.spacesStatusRequests) {
        for (TXMessagePtr& request : requests) {
            sendStatusRequest(std::move(request));
        }
        return;
    }
    postStatusRequests(std::move(requests), 0, connection_);
}

void ControllerRemoteAgent::postStatusRequests(std::vector<TXMessagePtr> requests, std::size_t next,
                                               std::uint64_t connection) {
    if (next >= requests.size()) {
        return;
    }
    auto shared = std::make_shared<std::vector<TXMessagePtr>>(std::move(requests));
    later(timings_.statusRequestSpacing, [this, shared, next, connection] {
        // The rest of the chain belongs to a connection that is gone.
        if (connection != connection_) {
            return;
        }
        sendStatusRequest((*shared)[next]);
        postStatusRequests(std::move(*shared), next + 1, connection);
    });
}

void ControllerRemoteAgent::sendStatusRequest(TXMessagePtr request) {
    // A paced device takes them only while no command waits, so a sweep of a
    // large show never holds back what the user does.
    send(std::make_shared<TXWorkerMessage>(std::move(request), std::nullopt,
                                           TXPriority::statusRequest));
}

ControllerRemoteAgent::Step ControllerRemoteAgent::disconnectStep() {
    return alive_.guard([this] { disconnect(DisconnectCause::asked); });
}

void ControllerRemoteAgent::later(std::chrono::milliseconds delay, Step step) {
    const auto slot = laterSteps_.emplace(laterSteps_.end());
    *slot = std::make_unique<Alarm>(scheduler_, [this, slot, step = std::move(step)] {
        const Step run = step;  // the alarm, and this lambda, go away here
        laterSteps_.erase(slot);
        run();
    });
    (*slot)->setAfter(delay.count());
}

// ---- Scene-state merges -----------------------------------------------------

bool ControllerRemoteAgent::applyLocalUpdate(const SceneStateUpdate& update) {
    std::vector<Zone>& zones = *notifiers_.zones.value();
    const SceneMergeRules& rules = device()->family().sceneMerge;
    const auto inRange = [&](int z) {
        return z >= 0 && static_cast<std::size_t>(z) < zones.size();
    };
    if (update.zoneIndex && update.sceneIndex) {
        if (inRange(*update.zoneIndex)) {
            applySceneStateUpdate(update, static_cast<std::size_t>(*update.zoneIndex));
            return true;
        }
    } else if (update.sceneIndex) {
        if (rules.sceneReportsReachEveryZone) {
            for (std::size_t z = 0; z < zones.size(); ++z) {
                applySceneStateUpdate(update, z);
            }
            return !zones.empty();
        }
    } else if (update.zoneIndex && inRange(*update.zoneIndex)) {
        Zone& zone = zones[static_cast<std::size_t>(*update.zoneIndex)];
        if (rules.zoneReports == ZoneReport::stopsPlayingScene) {
            for (ZoneScene& scene : zone.scenes) {
                if (isRunningOrPaused(scene.state)) {
                    scene.state->playState = SceneState::stopped;
                    notifiers_.flipScenesChanged();
                    return true;
                }
            }
        } else if (rules.zoneReports == ZoneReport::coloursRunningScene) {
            for (ZoneScene& scene : zone.scenes) {
                if (scene.state && scene.state->playState == SceneState::running) {
                    if (update.state.colour) {
                        scene.state->colour = update.state.colour;
                    }
                    notifiers_.flipScenesChanged();
                    return true;
                }
            }
        }
    }
    return false;
}

void ControllerRemoteAgent::applySceneStateUpdate(const SceneStateUpdate& update,
                                                  std::size_t zonePosition) {
    std::vector<Zone>& zones = *notifiers_.zones.value();
    if (!device() || zonePosition >= zones.size()) {
        return;
    }
    const SceneMergeRules& rules = device()->family().sceneMerge;
    const int n = extraColourCount();
    const SceneRuntimeState& u = update.state;
    for (ZoneScene& scene : zones[zonePosition].scenes) {
        if (update.sceneIndex && scene.sceneIndex == *update.sceneIndex) {
            if (!scene.state) {
                continue;
            }
            SceneRuntimeState& st = *scene.state;
            mergeReported(st, u);
            mergeExtrasAndPlay(st, u);
            if (rules.reportsPriority) {
                st.priority = u.priority;
                if (const std::optional<bool> m = SceneRuntimeState::isModifiedFor(u, st, n)) {
                    st.modified = *m;
                }
            } else {
                st.modified = u.modified;
            }
            notifiers_.activeSceneState.setValue(isRunningOrPaused(st) ? std::optional(st)
                                                                       : std::nullopt);
            if (rules.firstMatchOnly) {
                break;
            }
        } else if (!rules.keepsOtherScenes && scene.state) {
            scene.state->playState = SceneState::stopped;
        }
    }
    notifiers_.flipScenesChanged();
}

void ControllerRemoteAgent::applyRemoteScenes(const ScenesStatusEvent& event) {
    const std::vector<SceneStateUpdate> updates =
        sceneStateUpdatesFromRemoteEvent(*device(), event);
    std::vector<Zone>& zones = *notifiers_.zones.value();
    const int n = extraColourCount();
    // The service sends the scenes in the order of the zone map, not by
    // index: each update belongs to the scene at its position.
    std::size_t k = 0;
    std::size_t i = 0;
    for (const SceneStateUpdate& update : updates) {
        if (k >= zones.size() || i >= zones[k].scenes.size()) {
            continue;
        }
        ZoneScene& scene = zones[k].scenes[i];
        if (update.sceneIndex && scene.sceneIndex == *update.sceneIndex && scene.state) {
            SceneRuntimeState& st = *scene.state;
            const SceneRuntimeState& u = update.state;
            mergeReported(st, u);
            st.priority = u.priority;
            mergeExtrasAndPlay(st, u);
            st.modified = u.isModified(n);
        }
        if (++i >= zones[k].scenes.size()) {
            ++k;
            i = 0;
        }
    }
    notifiers_.flipScenesChanged();
}

void ControllerRemoteAgent::showReplyError(const RemoteReply& reply) {
    const std::optional<RemoteError>& error = reply.error();
    if (!error || (!error->kind && !error->message)) {
        return;
    }
    std::string title = "Error";
    if (error->kind == CloudErrorType::deviceUsedByOtherApp) {
        title = "Device in use";
    } else if (error->kind == CloudErrorType::requestLimitReached ||
               error->kind == CloudErrorType::subscriptionLimitReached ||
               error->kind == CloudErrorType::authUserForbidden) {
        title = "Limited access";
    }
    // The connection stays up: the user may simply try again.
    notifiers_.popupMessage.emit(PopupMessage{
        .action = {},
        .title = std::move(title),
        .text = error->message.value_or("Please try again."),
    });
}

// ---- Helpers ----------------------------------------------------------------

bool ControllerRemoteAgent::sceneNamesTimerActive() const {
    return sceneNamesTimer_->isSet();
}

void ControllerRemoteAgent::cancelSceneNamesTimer() {
    sceneNamesTimer_->cancel();
}

int ControllerRemoteAgent::extraColourCount() const {
    return device() ? static_cast<int>(device()->extraColourNames().size()) : 0;
}

}  // namespace qr
