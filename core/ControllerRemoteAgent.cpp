#include "core/ControllerRemoteAgent.hpp"

#include "device/log/Log.hpp"
#include "device/model/DeviceClasses.hpp"

namespace qr {
namespace {

constexpr const char* tag = "ControllerRemoteAgent";

}  // namespace

bool isLocalController(const Device& device) {
    return dynamic_cast<const UdpController*>(&device) != nullptr ||
           dynamic_cast<const TcpController*>(&device) != nullptr;
}

ControllerRemoteAgent::ControllerRemoteAgent(AppStateNotifiers& notifiers, WorkerSpawner spawner)
    : RemoteAgent(DeviceSet::controllers, true, std::move(spawner)), notifiers_(notifiers) {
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

void ControllerRemoteAgent::disconnect() {
    send(std::make_shared<DisconnectWorkerMessage>());
}

void ControllerRemoteAgent::connectLocal(const Device& device,
                                         std::optional<std::string> password) {
    send(std::make_shared<ConnectLocalWorkerMessage>(device, std::move(password)));
}

void ControllerRemoteAgent::connectRemote(const Device& device, std::string url, std::string path,
                                          std::string token) {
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

// ---- Queries ----------------------------------------------------------------

bool ControllerRemoteAgent::isRemoteDevice() const {
    return device() && device()->deviceClass() == DeviceClass::cloudTalvo11Device;
}

bool ControllerRemoteAgent::isBrondPanelDevice() const {
    if (!device()) {
        return false;
    }
    const DeviceIdentifier id = device()->identifier();
    return id == DeviceIdentifier::brond3A || id == DeviceIdentifier::brond5A ||
           id == DeviceIdentifier::brondU1;
}

bool ControllerRemoteAgent::sceneStopOnTapAllowed() const {
    if (!device()) {
        return true;
    }
    const DeviceIdentifier id = device()->identifier();
    return id != DeviceIdentifier::talvo10A && id != DeviceIdentifier::brondU1;
}

// ---- Worker reports ---------------------------------------------------------

void ControllerRemoteAgent::onStatusEvent(Event event, const DevicePtr& /*device*/,
                                          const std::optional<std::string>& /*text*/,
                                          const std::optional<std::string>& /*error*/) {
    switch (event) {
        case Event::startup:
            // Polling can only be asked for once the link exists, which is
            // what startup reports.
            notifiers_.statusEvent.emit(event);
            startPolling();
            break;
        default:
            // Connection, polling and error events reach the app state with
            // the zone and scene-state handling.
            break;
    }
}

void ControllerRemoteAgent::onLocalDevices(const std::vector<DevicePtr>& /*devices*/,
                                           const DevicePtr& /*newDevice*/) {}

void ControllerRemoteAgent::onFileReceived(const std::string& /*path*/, const Bytes& /*bytes*/) {}

void ControllerRemoteAgent::onLocalMessage(const RXMessagePtr& /*message*/,
                                           std::optional<Ipv4Address> /*receivingInterface*/,
                                           std::optional<Ipv4Address> /*sender*/) {}

void ControllerRemoteAgent::onRemoteEvent(const std::shared_ptr<const RemoteEvent>& /*event*/) {}

void ControllerRemoteAgent::onNetworkInterfaces(const std::vector<Ipv4Address>& /*addresses*/) {}

}  // namespace qr
