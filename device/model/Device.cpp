#include "device/model/Device.hpp"

#include <stdexcept>
#include <utility>

namespace qr {

std::optional<SceneScales> DeviceClass::scales() const {
    if (!row().sceneControl) {
        return std::nullopt;
    }
    return row().scales;
}

DeviceClass DeviceClass::forType(DeviceType type, bool remote) {
    switch (type) {
        case DeviceType::brond1A:
        case DeviceType::brond1B:
        case DeviceType::brond1C:
            return brond1Device;
        case DeviceType::brond3:
            return brond3Device;
        case DeviceType::brond5A:
            return brond5Device;
        case DeviceType::talvo10A:
        case DeviceType::talvo10B:
            return talvo10Device;
        case DeviceType::talvo7:
            return talvo7Device;
        case DeviceType::mero1A:
        case DeviceType::talvo11A:
        case DeviceType::talvo11B:
        case DeviceType::talvo11D:
        case DeviceType::mero2A:
            return remote ? cloudTalvo11Device : talvo11Device;
        case DeviceType::pommerix:
            return pommerixDevice;
        case DeviceType::zelvane:
            return zelvaneDevice;
    }
    throw std::invalid_argument("No device class for " + type.text());
}

Device::Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
               Ipv4Address address, std::optional<Ipv4Address> receivingInterface)
    : type_(type),
      name_(std::move(name)),
      serial_(serial),
      firmwareVersion_(firmwareVersion),
      address_(address),
      receivingInterface_(receivingInterface) {}

DeviceType Device::checkedType(DeviceType type, DeviceClass expected) {
    if (DeviceClass::forType(type, expected == DeviceClass::cloudTalvo11Device) != expected) {
        throw std::invalid_argument("A " + std::string(expected.name()) + " cannot have type " +
                                    type.text());
    }
    return type;
}

std::string Device::displayName() const {
    return name_ + " @ " + address_.toString();
}

std::string Device::text() const {
    std::string out(type_.name());
    out.append(" : ");
    if (receivingInterface_) {
        out.append(receivingInterface_->toString());
        out.append(" --> ");
    }
    out.append(displayName());
    return out;
}

// Software and cloud devices report and take scene state by other means.
std::optional<SceneStateUpdate> Device::sceneStateUpdate(const RXMessage&) {
    return std::nullopt;
}

std::optional<SceneRuntimeState> Device::defaultSceneState() const {
    return std::nullopt;
}

std::vector<TXMessagePtr> Device::buildMessages(const ZoneScene&, TriggerCommand,
                                                const SceneActionValues&) {
    return {};
}

std::vector<TXMessagePtr> Device::statusRequests(std::span<const Zone>) const {
    return {};
}

TcpDevice::TcpDevice(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                     Ipv4Address address, int port, std::optional<Ipv4Address> receivingInterface)
    : Device(type, std::move(name), serial, firmwareVersion, address, receivingInterface),
      port_(port) {
    if (port < 1 || port > 65535) {
        throw std::invalid_argument("TCP port out of range: " + std::to_string(port));
    }
}

std::string TcpDevice::displayName() const {
    return Device::displayName() + ":" + std::to_string(port_);
}

std::optional<int> TcpController::levelPercent(std::uint16_t raw, int max) const {
    if (raw == noLevel) {
        return std::nullopt;
    }
    return static_cast<int>(scaleRounded(raw, dimmerScale(), max));
}

long TcpController::levelFromPercent(int percent, int max) const {
    return scaleRounded(percent, max, dimmerScale());
}

bool isLocalController(const Device& device) {
    return dynamic_cast<const UdpController*>(&device) != nullptr ||
           dynamic_cast<const TcpController*>(&device) != nullptr;
}

CloudDevice::CloudDevice(DeviceType type, std::string name, std::int64_t serial,
                         int firmwareVersion, Ipv4Address address, std::string remoteId)
    : Device(type, std::move(name), serial, firmwareVersion, address, std::nullopt),
      remoteId_(std::move(remoteId)) {
    if (remoteId_.empty()) {
        throw std::invalid_argument("A cloud device needs a remote id");
    }
}

}  // namespace qr
