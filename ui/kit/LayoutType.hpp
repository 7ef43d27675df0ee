#pragma once

#include <array>
#include <string_view>

#include "device/base/EnumClass.hpp"

namespace qr {

class LayoutType : public EnumClass<LayoutType> {
public:
    enum Value : int { portrait, landscapeVertical, landscapeHorizontal };
    QR_ENUM_VALUE_MEMBERS(LayoutType)

    static constexpr std::string_view typeName = "LayoutType";
    static constexpr std::array<std::string_view, 3> valueNames{"portrait", "landscapeVertical",
                                                                "landscapeHorizontal"};
};

}  // namespace qr
