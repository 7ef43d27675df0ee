#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/base/EnumClass.hpp"
#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

// The eight slots of a favourite-colour palette. A slot's key text in the
// in-memory palette is its name; its column is the same in both palette tables.
// The column of an update always comes from this table, never from input.
class ColourOrder : public EnumClass<ColourOrder> {
public:
    enum Value : int {
        firstColour,
        secondColour,
        thirdColour,
        fourthColour,
        fifthColour,
        sixthColour,
        seventhColour,
        eighthColour,
    };
    QR_ENUM_VALUE_MEMBERS(ColourOrder)

    static constexpr std::string_view typeName = "ColourOrder";
    static constexpr std::array<std::string_view, 8> valueNames{
        "firstColour", "secondColour", "thirdColour",   "fourthColour",
        "fifthColour", "sixthColour",  "seventhColour", "eighthColour"};
    static constexpr std::array<std::string_view, 8> columns{
        "first_colour", "second_colour", "third_colour",   "fourth_colour",
        "fifth_colour", "sixth_colour",  "seventh_colour", "eighth_colour"};

    std::string_view key() const { return name(); }
    std::string_view column() const { return columns[static_cast<std::size_t>(ordinal())]; }
};

// A palette with all eight keys in slot order and no colours; a new map on
// every call, so that no two scenes or palettes share one.
FavouriteColourMap emptyFavouriteColours();

// A stored colour column: 32-bit ARGB as a non-negative integer, NULL for an
// empty slot. A number outside 0..0xFFFFFFFF is no colour and reads as none.
std::optional<Argb> colourFromStoredValue(std::optional<std::int64_t> stored);
std::optional<std::int64_t> storedValueFromColour(std::optional<Argb> colour);

}  // namespace qr
