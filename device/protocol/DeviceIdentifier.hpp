#pragma once

#include "device/base/EnumClass.hpp"

namespace qr {

// The 8-character text that opens every packet of the binary protocol.
class DeviceIdentifier : public EnumClass<DeviceIdentifier> {
public:
    enum Value : int {
        korvAll,
        brondU1,
        brond3A,
        brond5A,
        talvo10A,
        talvo7B,
        mero1A,
        talvo11A,
        talvo11B,
        talvo11D,
        mero2A,
        pommerix,
        zelvane,
    };
    QR_ENUM_VALUE_MEMBERS(DeviceIdentifier)

    static constexpr std::string_view typeName = "DeviceIdentifier";
    static constexpr std::array<std::string_view, 13> valueNames{
        "korvAll",  "brondU1",  "brond3A",  "brond5A", "talvo10A", "talvo7B", "mero1A",
        "talvo11A", "talvo11B", "talvo11D", "mero2A",  "pommerix", "zelvane"};

    static constexpr std::size_t textLength = 8;

    // The wire text, exactly 8 ASCII characters.
    std::string_view wireText() const { return texts[static_cast<std::size_t>(ordinal())]; }
    // The text by which the cloud device list names this kind, if any.
    std::optional<std::string_view> cloudAlias() const;
    // fileData replies of this identifier carry only the stated number of bytes.
    bool hasSizedFileData() const;

    // Case-sensitive; any text that is not one of the 8-character texts gives none.
    static std::optional<DeviceIdentifier> fromText(std::string_view text);

private:
    static constexpr std::array<std::string_view, 13> texts{
        "KORV_ALL", "Brond_U1", "Brond_3A", "Brond_5A", "TALVO10A", "Talvo_7B", "Mero__1A",
        "Talvo11A", "Talvo11B", "Talvo11D", "Mero__2A", "Pommerix", "Zelvane_"};
};

}  // namespace qr
