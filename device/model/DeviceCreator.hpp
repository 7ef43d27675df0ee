#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/base/Ipv4Address.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {

// The optional arguments of DeviceCreator::createDevice, for designated
// initialisers: createDevice(..., {.port = 2431}). Every member has an explicit
// default so that leaving members out is not a missing-initialiser warning.
struct DeviceCreationOptions {
    // Required by the TCP classes, ignored by the others.
    std::optional<int> port{};
    std::optional<Ipv4Address> receivingInterface{};
    // Brond 1 only. None means unknown (a device rebuilt from a stored record);
    // a discovery reply without a password passes the empty text.
    std::optional<std::string> devicePassword{};
    // Picks the cloud class for the Talvo 11 group; ignored for other types.
    bool remote = false;
    std::optional<std::string> remoteId{};
};

// The one place devices are made: from discovery replies, stored records and
// the cloud device list.
class DeviceCreator {
public:
    // The new device, or none after one error line (tag "DeviceCreator").
    // Never throws.
    static std::unique_ptr<Device> createDevice(DeviceIdentifier identifier, int firmwareVersion,
                                                std::string name, std::int64_t serial,
                                                Ipv4Address address,
                                                DeviceCreationOptions options = {});
};

}  // namespace qr
