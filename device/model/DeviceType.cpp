#include "device/model/DeviceType.hpp"

#include <string>

#include "device/log/DevLog.hpp"

namespace qr {

std::vector<DeviceSet> DeviceType::deviceSets() const {
    switch (*this) {
        case pommerix:
            return {DeviceSet::pommerix, DeviceSet::software};
        case zelvane:
            return {DeviceSet::zelvane, DeviceSet::software};
        default:
            return {DeviceSet::controllers};
    }
}

bool DeviceType::belongsTo(DeviceSet set) const {
    for (DeviceSet member : deviceSets()) {
        if (member == set) {
            return true;
        }
    }
    return false;
}

std::optional<DeviceType> DeviceType::fromIdentifier(DeviceIdentifier identifier,
                                                     std::int64_t serial) {
    std::optional<DeviceType> only;
    int matches = 0;
    for (const DeviceType& type : values()) {
        if (type.identifier() == identifier) {
            ++matches;
            only = type;
        }
    }
    if (matches == 1) {
        return only;
    }
    if (identifier == DeviceIdentifier::brondU1) {
        if (serial >= 1 && serial <= 7100) {
            return DeviceType(brond1A);
        }
        if (serial >= 20001 && serial <= 45000) {
            return DeviceType(brond1B);
        }
        return DeviceType(brond1C);
    }
    if (identifier == DeviceIdentifier::talvo10A) {
        // The older Talvo 10 serials end at 181000; 181001..183000 are the B model.
        if (serial > 181000 && serial <= 183000) {
            return DeviceType(talvo10B);
        }
        return DeviceType(talvo10A);
    }
    devLog("DeviceTypeEnum",
           "Unable to find device type for " + identifier.text() + " / " + std::to_string(serial));
    return std::nullopt;
}

}  // namespace qr
