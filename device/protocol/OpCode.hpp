/*
 * Maps each message type of the protocol to its 16-bit wire code through parallel tables indexed
 * by the enumerator's ordinal: the enum, valueNames and codes line up entry for entry. code() is
 * therefore a direct table read and fromCode a search over all values. A new type must go at the
 * same position in all three lists, and both array sizes must be raised with it.
 */
#pragma once

#include <cstdint>

#include "device/base/EnumClass.hpp"

namespace qr {

// The message types of the binary protocol. Two values share the code 101;
// the lookup by code returns the first in declaration order (brond1TouchButton).
class OpCode : public EnumClass<OpCode> {
public:
    enum Value : int {
        poll,
        brond1PollReply,
        brondQuickSceneTrigger,
        masterVersion,
        tcpAlive,
        readFile,
        fileData,
        uiStatusV2,
        zoneStatus,
        quit,
        tcpGetSalt,
        tcpAuthenticate,
        brond1TouchButton,
        brondButton,
        brond1LedPowerState,
        brond1LedScenesState,
        brond1LedZoneState,
        brond1LedModeState,
        brond1LedSliderState,
        brond1AllLedOff,
        brond1LedStates,
        sceneState,
        talvo7SceneStatus,
        pollReply,
        sceneTrigger,
        sceneStatus,
        sceneNames,
        showStatus,
    };
    QR_ENUM_VALUE_MEMBERS(OpCode)

    static constexpr std::string_view typeName = "OpCode";
    static constexpr std::array<std::string_view, 28> valueNames{
        "poll",
        "brond1PollReply",
        "brondQuickSceneTrigger",
        "masterVersion",
        "tcpAlive",
        "readFile",
        "fileData",
        "uiStatusV2",
        "zoneStatus",
        "quit",
        "tcpGetSalt",
        "tcpAuthenticate",
        "brond1TouchButton",
        "brondButton",
        "brond1LedPowerState",
        "brond1LedScenesState",
        "brond1LedZoneState",
        "brond1LedModeState",
        "brond1LedSliderState",
        "brond1AllLedOff",
        "brond1LedStates",
        "sceneState",
        "talvo7SceneStatus",
        "pollReply",
        "sceneTrigger",
        "sceneStatus",
        "sceneNames",
        "showStatus",
    };

    // Reads the codes entry at this value's ordinal; zoneStatus, ordinal 8, gives 37.
    std::uint16_t code() const { return codes[static_cast<std::size_t>(ordinal())]; }

    // Any integer from the wire may be passed; a code no entry holds, such as 2 or 300, gives none
    // rather than a default type.
    static std::optional<OpCode> fromCode(long long code) {
        return findFirst([code](const OpCode& op) { return op.code() == code; });
    }

private:
    // Entry i is the code of ordinal i, so this order must follow the enum exactly; 28 entries for
    // 28 enumerators.
    static constexpr std::array<std::uint16_t, 28> codes{
        0,   1,   6,   9,   18,  31,  32,  35,  37,  60,  71,  72,  101, 101,
        102, 103, 104, 105, 106, 107, 108, 109, 110, 201, 266, 267, 279, 296};
};

}  // namespace qr
