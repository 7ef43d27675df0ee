/*
 * Builds, on first call, a list of extra-colour labels for each device type, numbered from 1 to
 * that type's extra colour count, and returns references into it.
 */
#include "device/model/ExtraColourName.hpp"

#include <array>
#include <cstddef>

namespace qr {

const std::vector<ExtraColourName>& ExtraColourName::forType(DeviceType type) {
    static const auto byType = [] {
        std::array<std::vector<ExtraColourName>, DeviceType::count()> names;
        for (const DeviceType& each : DeviceType::values()) {
            // A type whose row has 0 extra colours gets an empty list.
            for (int number = 1; number <= each.extraColourCount(); ++number) {
                names[static_cast<std::size_t>(each.ordinal())].emplace_back(number);
            }
        }
        return names;
    }();
    return byType[static_cast<std::size_t>(type.ordinal())];
}

}  // namespace qr
