/*
 * Answers every question about a DeviceType by reading its row in the model table and the family
 * record that row points at, so the type itself carries no data. fromIdentifier runs the other
 * way: it scans every type for the identifier and uses serial ranges to choose among models that
 * share one.
 */
#include "device/model/DeviceType.hpp"

#include <string>

#include "device/log/DevLog.hpp"
#include "device/model/DeviceFamily.hpp"

namespace qr {

DeviceIdentifier DeviceType::identifier() const {
    return rowOf(*this).identifier;
}

const DeviceFamily& DeviceType::family() const {
    return *rowOf(*this).family;
}

std::vector<DeviceSet> DeviceType::deviceSets() const {
    // A software family belongs to both its own set and the software set, e.g. pommerix gives
    // pommerix and software.
    if (family().software) {
        return {family().deviceSet, DeviceSet::software};
    }
    return {family().deviceSet};
}

bool DeviceType::belongsTo(DeviceSet set) const {
    for (DeviceSet member : deviceSets()) {
        if (member == set) {
            return true;
        }
    }
    return false;
}

bool DeviceType::hasShowMap() const {
    return family().showMap;
}

bool DeviceType::hasSpeed() const {
    return family().speed;
}

bool DeviceType::hasColour() const {
    return family().colour;
}

bool DeviceType::hasTemperature() const {
    return family().temperature;
}

bool DeviceType::hasPause() const {
    return family().pause;
}

int DeviceType::extraColourCount() const {
    return rowOf(*this).extraColours;
}

std::optional<DeviceType> DeviceType::fromIdentifier(DeviceIdentifier identifier,
                                                     std::int64_t serial) {
    // Where models share the identifier, the one whose serial range holds the
    // serial, else the one without a range.
    std::optional<DeviceType> only;
    std::optional<DeviceType> inRange;
    std::optional<DeviceType> rest;
    int matches = 0;
    // For talvo10A with serial 182000, talvo10A has no range and becomes rest, while talvo10B's
    // range 181001..183000 holds the serial and becomes inRange, so talvo10B wins; serial 100
    // leaves only rest, so talvo10A is returned.
    for (const DeviceType& type : values()) {
        if (type.identifier() != identifier) {
            continue;
        }
        ++matches;
        only = type;
        const std::optional<SerialRange>& serials = rowOf(type).serials;
        if (!serials) {
            // value_or keeps the first type found, so an earlier row wins over a later one of the
            // same kind.
            rest = rest.value_or(type);
        } else if (serials->contains(serial)) {
            inRange = inRange.value_or(type);
        }
    }
    // A lone type with the identifier is returned even when its own range does not hold the
    // serial.
    if (matches == 1) {
        return only;
    }
    if (inRange) {
        return inRange;
    }
    if (rest) {
        return rest;
    }
    devLog("DeviceTypeEnum",
           "Unable to find device type for " + identifier.text() + " / " + std::to_string(serial));
    return std::nullopt;
}

}  // namespace qr
