#pragma once

#include <cstdint>
#include <vector>

#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {

struct DeviceFamily;

// Which product line a device belongs to; the engine reports only polled
// devices of the selected set.
class DeviceSet : public EnumClass<DeviceSet> {
public:
    enum Value : int { controllers, software, pommerix, zelvane };
    QR_ENUM_VALUE_MEMBERS(DeviceSet)

    static constexpr std::string_view typeName = "DeviceSet";
    static constexpr std::array<std::string_view, 4> valueNames{"controllers", "software",
                                                                "pommerix", "zelvane"};
};

// The device models, with the capabilities the screens ask about.
class DeviceType : public EnumClass<DeviceType> {
public:
    enum Value : int {
        brond1A,
        brond1B,
        brond1C,
        brond3,
        brond5A,
        talvo10A,
        talvo10B,
        talvo7,
        mero1A,
        talvo11A,
        talvo11B,
        talvo11D,
        mero2A,
        pommerix,
        zelvane,
    };
    QR_ENUM_VALUE_MEMBERS(DeviceType)

    static constexpr std::string_view typeName = "DeviceType";
    static constexpr std::array<std::string_view, 15> valueNames{
        "brond1A", "brond1B",  "brond1C",  "brond3",   "brond5A", "talvo10A", "talvo10B", "talvo7",
        "mero1A",  "talvo11A", "talvo11B", "talvo11D", "mero2A",  "pommerix", "zelvane"};

    // The facts below are read from the type's row and its family's record
    // (DeviceFamily.cpp), the one table of the device model.
    DeviceIdentifier identifier() const;
    std::vector<DeviceSet> deviceSets() const;
    bool belongsTo(DeviceSet set) const;
    // Zones of a connected local device come from the show map file on it.
    bool hasShowMap() const;
    bool hasSpeed() const;
    bool hasColour() const;
    // The scene panel's Color tab comes with a Temp° tab.
    bool hasTemperature() const;
    bool hasPause() const;
    // The number of extra colours of every scene of a device of this type.
    int extraColourCount() const;
    const DeviceFamily& family() const;

    // The model of a device with this identifier and serial; the models that
    // share an identifier are told apart by serial ranges.
    static std::optional<DeviceType> fromIdentifier(DeviceIdentifier identifier,
                                                    std::int64_t serial);
};

}  // namespace qr
