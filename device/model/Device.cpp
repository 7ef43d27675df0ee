/*
 * Implements what every device shares: the construction checks, the lookup of the device class's
 * record in its family, the text forms used in log lines, and empty defaults for the scene hooks
 * that controller classes override. The class record is the source of the scales and engine
 * properties. TCP devices add a port check to construction, and cloud devices add a remote-id
 * check.
 */
#include "device/model/Device.hpp"

#include <stdexcept>
#include <utility>

#include "device/model/DeviceFamily.hpp"

namespace qr {

Device::Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
               Ipv4Address address, std::optional<Ipv4Address> receivingInterface)
    : type_(type),
      name_(std::move(name)),
      serial_(serial),
      firmwareVersion_(firmwareVersion),
      address_(address),
      receivingInterface_(receivingInterface) {}

// Concrete constructors call this on their type argument before the base is built. A mismatched
// type therefore throws before any member exists, and classRecord can dereference the lookup
// without a null check.
DeviceType Device::checkedType(DeviceType type, DeviceClass expected) {
    if (type.family().classRecordOf(expected) == nullptr) {
        throw std::invalid_argument("A " + std::string(expected.name()) + " cannot have type " +
                                    type.text());
    }
    return type;
}

const DeviceClassRecord& Device::classRecord() const {
    // checkedType made sure at construction that the family has the class.
    return *type_.family().classRecordOf(deviceClass());
}

std::optional<SceneScales> Device::scales() const {
    return classRecord().scales;
}

const EngineProperties& Device::engine() const {
    return classRecord().engine;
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

std::optional<int> TcpController::dimmerFromLevel(std::uint16_t raw, int max) const {
    if (raw == noLevel) {
        return std::nullopt;
    }
    // Computes round(raw × dimmerScale / max): raw 128 with scale 100 and max 255 gives 12800 /
    // 255 = 50.2, so 50.
    return static_cast<int>(scaleRounded(raw, dimmerScale(), max));
}

// The inverse conversion: dimmer 50 with max 255 and scale 100 gives 12750 / 100 = 127.5, which
// rounds away from zero to 128.
long TcpController::levelFromDimmer(int dimmer, int max) const {
    return scaleRounded(dimmer, max, dimmerScale());
}

// Cloud devices are excluded first; any other device counts only when its family's class record
// carries scales.
bool isLocalController(const Device& device) {
    return !device.isCloudDevice() && device.scales().has_value();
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
