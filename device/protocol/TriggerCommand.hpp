#pragma once

#include "device/base/EnumClass.hpp"

namespace qr {

// The scene actions the screens ask for; each value's number goes on the wire.
// The numbers 8, 9 and 10 have no value in this program.
class TriggerCommand : public EnumClass<TriggerCommand> {
public:
    enum Value : int {
        sceneOff,
        sceneOn,
        scenePauseOff,
        scenePauseOn,
        sceneReset,
        sceneDimmerSet,
        sceneSpeedSet,
        sceneColorSet,
        sceneHueSet,
        sceneExtraColorSet,
    };
    QR_ENUM_VALUE_MEMBERS(TriggerCommand)

    static constexpr std::string_view typeName = "TriggerCommand";
    static constexpr std::array<std::string_view, 10> valueNames{
        "sceneOff",       "sceneOn",       "scenePauseOff", "scenePauseOn", "sceneReset",
        "sceneDimmerSet", "sceneSpeedSet", "sceneColorSet", "sceneHueSet",  "sceneExtraColorSet"};
    static constexpr std::array<int, 10> numbers{0, 1, 2, 3, 4, 5, 6, 7, 11, 12};

    static std::optional<TriggerCommand> fromValue(long long value) {
        return firstWithNumber(value);
    }
};

}  // namespace qr
