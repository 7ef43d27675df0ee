#include "device/model/FamilyTraits.hpp"

#include "device/model/DeviceFamily.hpp"

namespace qr {

const FamilyTraits& FamilyTraits::of(DeviceIdentifier identifier) {
    // The types of one identifier share their family.
    for (const DeviceType& type : DeviceType::values()) {
        if (type.identifier() == identifier) {
            return type.family().traits;
        }
    }
    static const FamilyTraits common;
    return common;
}

}  // namespace qr
