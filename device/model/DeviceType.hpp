#pragma once

#include <cstdint>
#include <vector>

#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {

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

    DeviceIdentifier identifier() const { return row().identifier; }
    std::vector<DeviceSet> deviceSets() const;
    bool belongsTo(DeviceSet set) const;
    // Zones of a connected local device come from the show map file on it.
    bool hasShowMap() const { return row().showMap; }
    bool hasSpeed() const { return row().speed; }
    bool hasColour() const { return row().colour; }
    bool hasPause() const { return row().pause; }

    // The model of a device with this identifier and serial; the models that
    // share an identifier are told apart by serial ranges.
    static std::optional<DeviceType> fromIdentifier(DeviceIdentifier identifier,
                                                    std::int64_t serial);

private:
    struct Row {
        DeviceIdentifier::Value identifier;
        bool controller;
        bool showMap;
        bool speed;
        bool colour;
        bool pause;
    };
    static constexpr std::array<Row, 15> rows{{
        {DeviceIdentifier::brondU1, true, false, true, true, false},
        {DeviceIdentifier::brondU1, true, false, true, true, false},
        {DeviceIdentifier::brondU1, true, false, true, true, false},
        {DeviceIdentifier::brond3A, true, true, true, true, true},
        {DeviceIdentifier::brond5A, true, false, false, true, false},
        {DeviceIdentifier::talvo10A, true, false, false, false, false},
        {DeviceIdentifier::talvo10A, true, false, false, false, false},
        {DeviceIdentifier::talvo7B, true, false, true, true, false},
        {DeviceIdentifier::mero1A, true, true, true, true, true},
        {DeviceIdentifier::talvo11A, true, true, true, true, true},
        {DeviceIdentifier::talvo11B, true, true, true, true, true},
        {DeviceIdentifier::talvo11D, true, true, true, true, true},
        {DeviceIdentifier::mero2A, true, true, true, true, true},
        {DeviceIdentifier::pommerix, false, false, false, false, false},
        {DeviceIdentifier::zelvane, false, false, false, false, false},
    }};
    const Row& row() const { return rows[static_cast<std::size_t>(ordinal())]; }
};

}  // namespace qr
