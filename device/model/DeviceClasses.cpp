/*
 * Defines the concrete device classes, one per DeviceClass value. Each constructor runs its type
 * through checkedType with its own class before the base constructor runs. A type whose family has
 * no record for that class therefore fails with std::invalid_argument, and the port and remote-id
 * checks in the bases only run after that. Each clone copies through the concrete class, so the
 * copy keeps its dynamic type and holds its own strings and optionals.
 */
#include "device/model/DeviceClasses.hpp"

#include <utility>

namespace qr {

// UDP classes take no port argument; UdpDevice declares a fixed one instead.
Talvo7Device::Talvo7Device(DeviceType type, std::string name, std::int64_t serial,
                           int firmwareVersion, Ipv4Address address,
                           std::optional<Ipv4Address> receivingInterface)
    : UdpController(checkedType(type, DeviceClass::talvo7Device), std::move(name), serial,
                    firmwareVersion, address, receivingInterface) {}

std::unique_ptr<Device> Talvo7Device::clone() const {
    return std::make_unique<Talvo7Device>(*this);
}

// This is the only class that holds a device password; when none is stored, no entry can ever
// match.
Brond1Device::Brond1Device(DeviceType type, std::string name, std::int64_t serial,
                           int firmwareVersion, Ipv4Address address,
                           std::optional<Ipv4Address> receivingInterface,
                           std::optional<std::string> devicePassword)
    : UdpController(checkedType(type, DeviceClass::brond1Device), std::move(name), serial,
                    firmwareVersion, address, receivingInterface),
      devicePassword_(std::move(devicePassword)) {}

// The copy owns its panel state: the worker's copy never sees the main side's.
std::unique_ptr<Device> Brond1Device::clone() const {
    return std::make_unique<Brond1Device>(*this);
}

// An absent entry counts as an empty string. A stored "" matches both nullopt and "", a stored
// "1234" matches only "1234", and with no stored password even an empty entry fails.
bool Brond1Device::passwordMatches(std::optional<std::string_view> entered) const {
    if (!devicePassword_) {
        return false;
    }
    return entered.value_or(std::string_view()) == *devicePassword_;
}

// When both the type and the port are wrong, the type error is the one thrown, because checkedType
// runs while the arguments to TcpController are being evaluated.
Brond3Device::Brond3Device(DeviceType type, std::string name, std::int64_t serial,
                           int firmwareVersion, Ipv4Address address, int port,
                           std::optional<Ipv4Address> receivingInterface)
    : TcpController(checkedType(type, DeviceClass::brond3Device), std::move(name), serial,
                    firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> Brond3Device::clone() const {
    return std::make_unique<Brond3Device>(*this);
}

Brond5Device::Brond5Device(DeviceType type, std::string name, std::int64_t serial,
                           int firmwareVersion, Ipv4Address address, int port,
                           std::optional<Ipv4Address> receivingInterface)
    : TcpController(checkedType(type, DeviceClass::brond5Device), std::move(name), serial,
                    firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> Brond5Device::clone() const {
    return std::make_unique<Brond5Device>(*this);
}

Talvo10Device::Talvo10Device(DeviceType type, std::string name, std::int64_t serial,
                             int firmwareVersion, Ipv4Address address, int port,
                             std::optional<Ipv4Address> receivingInterface)
    : TcpController(checkedType(type, DeviceClass::talvo10Device), std::move(name), serial,
                    firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> Talvo10Device::clone() const {
    return std::make_unique<Talvo10Device>(*this);
}

Talvo11Device::Talvo11Device(DeviceType type, std::string name, std::int64_t serial,
                             int firmwareVersion, Ipv4Address address, int port,
                             std::optional<Ipv4Address> receivingInterface)
    : TcpController(checkedType(type, DeviceClass::talvo11Device), std::move(name), serial,
                    firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> Talvo11Device::clone() const {
    return std::make_unique<Talvo11Device>(*this);
}

// Software products derive from SoftwareDevice, which, unlike the controller classes, has no
// dimmer or speed scale accessors.
PommerixDevice::PommerixDevice(DeviceType type, std::string name, std::int64_t serial,
                               int firmwareVersion, Ipv4Address address, int port,
                               std::optional<Ipv4Address> receivingInterface)
    : SoftwareDevice(checkedType(type, DeviceClass::pommerixDevice), std::move(name), serial,
                     firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> PommerixDevice::clone() const {
    return std::make_unique<PommerixDevice>(*this);
}

ZelvaneDevice::ZelvaneDevice(DeviceType type, std::string name, std::int64_t serial,
                             int firmwareVersion, Ipv4Address address, int port,
                             std::optional<Ipv4Address> receivingInterface)
    : SoftwareDevice(checkedType(type, DeviceClass::zelvaneDevice), std::move(name), serial,
                     firmwareVersion, address, port, receivingInterface) {}

std::unique_ptr<Device> ZelvaneDevice::clone() const {
    return std::make_unique<ZelvaneDevice>(*this);
}

// CloudDevice passes no receiving interface, and an empty remoteId throws there, after the type
// check has passed.
CloudTalvo11Device::CloudTalvo11Device(DeviceType type, std::string name, std::int64_t serial,
                                       int firmwareVersion, Ipv4Address address,
                                       std::string remoteId)
    : CloudController(checkedType(type, DeviceClass::cloudTalvo11Device), std::move(name), serial,
                      firmwareVersion, address, std::move(remoteId)) {}

// The copy carries the same remote id, so the worker's copy can still be addressed through the
// cloud link.
std::unique_ptr<Device> CloudTalvo11Device::clone() const {
    return std::make_unique<CloudTalvo11Device>(*this);
}

}  // namespace qr
