/*
 * Turns an identifier and serial, plus the data of a discovery reply, stored record or cloud list
 * entry, into a device object. The serial-aware type lookup picks the model, the model's family
 * picks its local or cloud class record, and that record's create function builds the device from
 * one DeviceParts bundle. Any failure, whether an unknown type or a throwing create, ends in one
 * error line and a null result.
 */
#include "device/model/DeviceCreator.hpp"

#include <exception>
#include <utility>

#include "device/log/Log.hpp"
#include "device/model/DeviceFamily.hpp"

namespace qr {
namespace {

constexpr std::string_view tag = "DeviceCreator";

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
        // Read before options is moved into parts, so the class choice never reads a moved-from
        // object.
        const bool remote = options.remote;
        DeviceParts parts{*type,           std::move(name), serial,
                          firmwareVersion, address,         std::move(options)};
        // The cloud class is used only where the family has one; create throws for a TCP class
        // without a port, which the handlers below turn into the error line.
        return type->family().classRecord(remote).create(parts);
    } catch (const std::exception& error) {
        logError(tag, failure, error);
    } catch (...) {
        logError(tag, failure, "unknown error");
    }
    return nullptr;
}

}  // namespace qr
