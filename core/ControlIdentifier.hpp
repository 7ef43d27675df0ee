#pragma once

#include <string_view>

#include "device/base/EnumClass.hpp"

namespace qr {

// The on-screen control that caused a scene action. Its key travels with the
// local messages of the action as their coalescing key: a paced device's
// queue keeps only the newest message per key, so a dragged slider sends its
// latest position rather than every step.
class ControlIdentifier : public EnumClass<ControlIdentifier> {
public:
    enum Value : int {
        rgbWheel,
        temperatureWheel,
        dimmerSlider,
        speedSlider,
        saturationSlider,
        extraColour1Slider,
        extraColour2Slider,
        extraColour3Slider,
        favouriteColour,
        button,
    };
    QR_ENUM_VALUE_MEMBERS(ControlIdentifier)

    static constexpr std::string_view typeName = "ControlIdentifier";
    static constexpr std::array<std::string_view, 10> valueNames{
        "rgbWheel",           "temperatureWheel",
        "dimmerSlider",       "speedSlider",
        "saturationSlider",   "extraColour1Slider",
        "extraColour2Slider", "extraColour3Slider",
        "favouriteColour",    "button"};

    // The key text equals the value's name.
    std::string_view key() const { return name(); }
};

}  // namespace qr
