#include "device/model/DeviceCreator.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "device/log/Log.hpp"
#include "device/model/DeviceClasses.hpp"

namespace qr {
namespace {

constexpr std::string_view tag = "DeviceCreator";

int requirePort(const std::optional<int>& port) {
    if (!port) {
        throw std::invalid_argument("A TCP device needs a port");
    }
    return *port;
}

std::unique_ptr<Device> build(DeviceType type, int firmwareVersion, std::string name,
                              std::int64_t serial, Ipv4Address address,
                              DeviceCreationOptions& options) {
    const auto interface = options.receivingInterface;
    switch (DeviceClass::forType(type, options.remote)) {
        case DeviceClass::talvo7Device:
            return std::make_unique<Talvo7Device>(type, std::move(name), serial, firmwareVersion,
                                                  address, interface);
        case DeviceClass::brond1Device:
            return std::make_unique<Brond1Device>(type, std::move(name), serial, firmwareVersion,
                                                  address, interface,
                                                  std::move(options.devicePassword));
        case DeviceClass::brond3Device:
            return std::make_unique<Brond3Device>(type, std::move(name), serial, firmwareVersion,
                                                  address, requirePort(options.port), interface);
        case DeviceClass::brond5Device:
            return std::make_unique<Brond5Device>(type, std::move(name), serial, firmwareVersion,
                                                  address, requirePort(options.port), interface);
        case DeviceClass::talvo10Device:
            return std::make_unique<Talvo10Device>(type, std::move(name), serial, firmwareVersion,
                                                   address, requirePort(options.port), interface);
        case DeviceClass::talvo11Device:
            return std::make_unique<Talvo11Device>(type, std::move(name), serial, firmwareVersion,
                                                   address, requirePort(options.port), interface);
        case DeviceClass::pommerixDevice:
            return std::make_unique<PommerixDevice>(type, std::move(name), serial, firmwareVersion,
                                                    address, requirePort(options.port), interface);
        case DeviceClass::zelvaneDevice:
            return std::make_unique<ZelvaneDevice>(type, std::move(name), serial, firmwareVersion,
                                                   address, requirePort(options.port), interface);
        case DeviceClass::cloudTalvo11Device:
            return std::make_unique<CloudTalvo11Device>(type, std::move(name), serial,
                                                        firmwareVersion, address,
                                                        options.remoteId.value_or(""));
    }
    throw std::invalid_argument("No device class for " + type.text());
}

}  // namespace

std::unique_ptr<Device> DeviceCreator::createDevice(DeviceIdentifier identifier,
                                                    int firmwareVersion, std::string name,
                                                    std::int64_t serial, Ipv4Address address,
                                                    DeviceCreationOptions options) {
    const std::optional<DeviceType> type = DeviceType::fromIdentifier(identifier, serial);
    if (!type) {
        logError(tag, "Unable to determine device type for '" + identifier.text() + " / " +
                          std::to_string(serial) + "'");
        return nullptr;
    }
    // The name is kept for the error line; the password never reaches it.
    const std::string failure = "Unable to create device " + identifier.text() + " / " +
                                std::to_string(serial) + " / " + name;
    try {
        return build(*type, firmwareVersion, std::move(name), serial, address, options);
    } catch (const std::exception& error) {
        logError(tag, failure, error);
    } catch (...) {
        logError(tag, failure, "unknown error");
    }
    return nullptr;
}

}  // namespace qr
