#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/base/Ipv4Address.hpp"
#include "device/model/Device.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/model/DeviceType.hpp"
#include "device/model/FamilyTraits.hpp"

namespace qr {

// What DeviceCreator builds a device from, in one piece.
struct DeviceParts {
    DeviceType type;
    std::string name;
    std::int64_t serial = 0;
    int firmwareVersion = 0;
    Ipv4Address address;
    DeviceCreationOptions options{};
};

// One class a family's devices are built as, with what the engine and the
// family's conversions need of it.
struct DeviceClassRecord {
    DeviceClass::Value deviceClass = DeviceClass::talvo7Device;
    // None for the software products, which have no scene control.
    std::optional<SceneScales> scales = std::nullopt;
    EngineProperties engine{};
    // Throws std::invalid_argument when the parts do not make a device of the
    // class (a TCP class without a port, a cloud class without a remote id).
    std::unique_ptr<Device> (*create)(DeviceParts& parts) = nullptr;
};

// Everything the program knows about one device family. Every layer asks it,
// through DeviceType and Device, instead of comparing types, identifiers or
// classes: a new family is one record here, its types' rows in the table
// beside it (DeviceFamily.cpp) and its class.
struct DeviceFamily {
    // The set of the family's types; software products also belong to
    // `software`.
    DeviceSet::Value deviceSet = DeviceSet::controllers;
    bool software = false;
    // The capabilities of the family's types that the screens ask about.
    bool showMap = false;
    bool speed = false;
    bool colour = false;
    bool temperature = false;
    bool pause = false;
    // The class of a device on the local network, and of one from the cloud
    // device list (none: the family is never reached through the cloud).
    DeviceClassRecord local{};
    std::optional<DeviceClassRecord> cloud = std::nullopt;
    FamilyTraits traits{};

    // The class a device is built as: the cloud class for a remote one where
    // the family has one, else the local class.
    const DeviceClassRecord& classRecord(bool remote) const {
        return remote && cloud ? *cloud : local;
    }
    // The entry of one of the family's classes; none for any other class.
    const DeviceClassRecord* classRecordOf(DeviceClass deviceClass) const {
        if (local.deviceClass == deviceClass) {
            return &local;
        }
        if (cloud && cloud->deviceClass == deviceClass) {
            return &*cloud;
        }
        return nullptr;
    }
};

// Serials from `first` to `last`, both included.
struct SerialRange {
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool contains(std::int64_t serial) const { return serial >= first && serial <= last; }
};

// The row of one DeviceType: its identifier, its family and the little that
// differs between the types of one family.
struct DeviceTypeRow {
    DeviceIdentifier::Value identifier = DeviceIdentifier::korvAll;
    // Where types share an identifier, the serials of this one; the type
    // without a range takes every other serial.
    std::optional<SerialRange> serials = std::nullopt;
    int extraColours = 0;
    const DeviceFamily* family = nullptr;
};

const DeviceTypeRow& rowOf(DeviceType type);

}  // namespace qr
