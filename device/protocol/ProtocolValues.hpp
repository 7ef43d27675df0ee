/*
 * Defines the small enumerations that decoded messages carry, each with parallel tables indexed by
 * ordinal: valueNames for text and, for most, numbers holding the wire value. The fromValue
 * functions turn a wire integer into a value in one of two ways. Those returning an optional give
 * none for an unknown number, so the caller decides. The rest fall back to a fixed unknown or
 * default value and always succeed. Several tables hold single-bit values, so a byte with two bits
 * set matches no entry.
 */
#pragma once

#include "device/base/EnumClass.hpp"

namespace qr {

// Status code of a local login reply (uint32 on the wire).
class ResponseStatus : public EnumClass<ResponseStatus> {
public:
    enum Value : int {
        unknownError,
        noError,
        systemPermissionDenied,
        systemOutOfMemory,
        incorrectUsage,
        communicationError,
        operationNotPermitted,
        invalidLoginPassword,
        deviceInternalError
    };
    QR_ENUM_VALUE_MEMBERS(ResponseStatus)

    static constexpr std::string_view typeName = "ResponseStatus";
    static constexpr std::array<std::string_view, 9> valueNames{
        "unknownError",           "noError",
        "systemPermissionDenied", "systemOutOfMemory",
        "incorrectUsage",         "communicationError",
        "operationNotPermitted",  "invalidLoginPassword",
        "deviceInternalError"};
    // Paired with the enumerators by position, not sorted: communicationError is 34 while
    // operationNotPermitted, listed after it, is 31.
    static constexpr std::array<int, 9> numbers{-1, 0, 10, 11, 24, 34, 31, 100, 105};

    // The human-readable text shown with a login failure.
    std::string_view description() const {
        // descriptions shares the ordinal index, so its order must match the enum;
        // invalidLoginPassword, ordinal 7, gives "Invalid login / password".
        return descriptions[static_cast<std::size_t>(ordinal())];
    }

    // Never fails: a number missing from the table, such as 5, becomes unknownError, as does -1;
    // 100 gives invalidLoginPassword.
    static ResponseStatus fromValue(long long value) {
        return firstWithNumber(value).value_or(unknownError);
    }

private:
    static constexpr std::array<std::string_view, 9> descriptions{"Unknown error",
                                                                  "No error",
                                                                  "System permission denied",
                                                                  "Out of memory",
                                                                  "Incorrect usage",
                                                                  "Communication error",
                                                                  "Operation not permitted",
                                                                  "Invalid login / password",
                                                                  "Device internal error"};
};

// Login outcome on the wire: -1 unknown, 0 not authenticated, 1 authenticated.
class AuthenticationStatus : public EnumClass<AuthenticationStatus> {
public:
    enum Value : int { authenticationUnknown, notAuthenticated, authenticated };
    QR_ENUM_VALUE_MEMBERS(AuthenticationStatus)

    static constexpr std::string_view typeName = "AuthenticationStatus";
    static constexpr std::array<std::string_view, 3> valueNames{
        "authenticationUnknown", "notAuthenticated", "authenticated"};
    static constexpr std::array<int, 3> numbers{-1, 0, 1};

    // Any other number, such as 2, folds into authenticationUnknown.
    static AuthenticationStatus fromValue(long long value) {
        return firstWithNumber(value).value_or(authenticationUnknown);
    }
};

// Play state of a scene.
class SceneState : public EnumClass<SceneState> {
public:
    enum Value : int { running, paused, stopped, stopping };
    QR_ENUM_VALUE_MEMBERS(SceneState)

    static constexpr std::string_view typeName = "SceneState";
    static constexpr std::array<std::string_view, 4> valueNames{"running", "paused", "stopped",
                                                                "stopping"};
    // Wire numbers equal the ordinals here.
    static constexpr std::array<int, 4> numbers{0, 1, 2, 3};

    // None for any number but 0..3, such as 4, so the caller chooses how to treat an unreadable
    // play state.
    static std::optional<SceneState> fromValue(long long value) { return firstWithNumber(value); }
};

// Blackout flag: wire 0 is off and 1 is on.
class BlackoutState : public EnumClass<BlackoutState> {
public:
    enum Value : int { off, on };
    QR_ENUM_VALUE_MEMBERS(BlackoutState)

    static constexpr std::string_view typeName = "BlackoutState";
    static constexpr std::array<std::string_view, 2> valueNames{"off", "on"};
    static constexpr std::array<int, 2> numbers{0, 1};

    // None for anything but 0 or 1.
    static std::optional<BlackoutState> fromValue(long long value) {
        return firstWithNumber(value);
    }
};

// A Talvo 7 reports only whether its scene runs.
class Talvo7SceneState : public EnumClass<Talvo7SceneState> {
public:
    enum Value : int { running, stopped };
    QR_ENUM_VALUE_MEMBERS(Talvo7SceneState)

    static constexpr std::string_view typeName = "Talvo7SceneState";
    static constexpr std::array<std::string_view, 2> valueNames{"running", "stopped"};
    // Reversed against the ordinals: wire 1 means running and 0 means stopped.
    static constexpr std::array<int, 2> numbers{1, 0};

    // Any number but 0 or 1, such as 2, reads as running, not as stopped.
    static Talvo7SceneState fromValue(long long value) {
        return firstWithNumber(value).value_or(running);
    }
};

// Mode reported by the Brond 1 LED messages.
class Mode : public EnumClass<Mode> {
public:
    // modeUnknown holds -1; wire 0..2 map to mode0..mode2, whose ordinals are one higher.
    enum Value : int { modeUnknown, mode0, mode1, mode2 };
    QR_ENUM_VALUE_MEMBERS(Mode)

    static constexpr std::string_view typeName = "Mode";
    static constexpr std::array<std::string_view, 4> valueNames{"modeUnknown", "mode0", "mode1",
                                                                "mode2"};
    static constexpr std::array<int, 4> numbers{-1, 0, 1, 2};

    // An unlisted number, such as 3, gives modeUnknown.
    static Mode fromValue(long long value) { return firstWithNumber(value).value_or(modeUnknown); }
};

// Which level the Brond 1 wheel LED shows.
class LedState : public EnumClass<LedState> {
public:
    enum Value : int { ledUnknown, dimmerLedOn, speedLedOn, colorLedOn };
    QR_ENUM_VALUE_MEMBERS(LedState)

    static constexpr std::string_view typeName = "LedState";
    static constexpr std::array<std::string_view, 4> valueNames{"ledUnknown", "dimmerLedOn",
                                                                "speedLedOn", "colorLedOn"};
    // Wire 0 is the dimmer LED, 1 the speed LED and 2 the colour LED; -1 belongs to ledUnknown.
    static constexpr std::array<int, 4> numbers{-1, 0, 1, 2};

    // An unlisted number, such as 3, gives ledUnknown.
    static LedState fromValue(long long value) {
        return firstWithNumber(value).value_or(ledUnknown);
    }
};

class PowerButtonState : public EnumClass<PowerButtonState> {
public:
    enum Value : int { buttonUnknown, buttonPower, buttonSelect, buttonNext, buttonPrevious };
    QR_ENUM_VALUE_MEMBERS(PowerButtonState)

    static constexpr std::string_view typeName = "PowerButtonState";
    static constexpr std::array<std::string_view, 5> valueNames{
        "buttonUnknown", "buttonPower", "buttonSelect", "buttonNext", "buttonPrevious"};
    // One button per bit: power 8, select 4, next 2, previous 1.
    static constexpr std::array<int, 5> numbers{-1, 8, 4, 2, 1};

    // Only a single set bit matches: 12, power and select together, or 0 gives buttonUnknown.
    static PowerButtonState fromValue(long long value) {
        return firstWithNumber(value).value_or(buttonUnknown);
    }
};

// The lit Brond 1 scene LED.
class SceneButtonState : public EnumClass<SceneButtonState> {
public:
    enum Value : int {
        buttonUnknown,
        button1,
        button2,
        button3,
        button4,
        button5,
        button6,
        button7,
        button8
    };
    QR_ENUM_VALUE_MEMBERS(SceneButtonState)

    static constexpr std::string_view typeName = "SceneButtonState";
    static constexpr std::array<std::string_view, 9> valueNames{
        "buttonUnknown", "button1", "button2", "button3", "button4",
        "button5",       "button6", "button7", "button8"};
    // Scene button n is bit n-1, so button5 is 16; -1 is taken by buttonUnknown.
    static constexpr std::array<int, 9> numbers{-1, 1, 2, 4, 8, 16, 32, 64, 128};

    // A byte with two bits set, such as 3, or 0 matches nothing and gives buttonUnknown.
    static SceneButtonState fromValue(long long value) {
        return firstWithNumber(value).value_or(buttonUnknown);
    }
};

// The scene-button bit of a Brond 1 button message.
class Brond1SceneButton : public EnumClass<Brond1SceneButton> {
public:
    enum Value : int {
        noSceneButton,
        sceneButton1,
        sceneButton2,
        sceneButton3,
        sceneButton4,
        sceneButton5,
        sceneButton6,
        sceneButton7,
        sceneButton8
    };
    QR_ENUM_VALUE_MEMBERS(Brond1SceneButton)

    static constexpr std::string_view typeName = "Brond1SceneButton";
    static constexpr std::array<std::string_view, 9> valueNames{
        "noSceneButton", "sceneButton1", "sceneButton2", "sceneButton3", "sceneButton4",
        "sceneButton5",  "sceneButton6", "sceneButton7", "sceneButton8"};
    // Zero means no scene button; the rest are the single bits 1..128, scene n being bit n-1.
    static constexpr std::array<int, 9> numbers{0, 1, 2, 4, 8, 16, 32, 64, 128};

    // Unlike SceneButtonState, 0 is a real value here, and a byte with several bits, such as 5,
    // gives none instead of an unknown value.
    static std::optional<Brond1SceneButton> fromValue(long long value) {
        return firstWithNumber(value);
    }
};

class Brond1OtherButton : public EnumClass<Brond1OtherButton> {
public:
    enum Value : int { noButton, pageDown, pageUp, select, blackout };
    QR_ENUM_VALUE_MEMBERS(Brond1OtherButton)

    static constexpr std::string_view typeName = "Brond1OtherButton";
    static constexpr std::array<std::string_view, 5> valueNames{"noButton", "pageDown", "pageUp",
                                                                "select", "blackout"};
    // Bit codes with 0 for none: pageDown 1, pageUp 2, select 4, blackout 8.
    static constexpr std::array<int, 5> numbers{0, 1, 2, 4, 8};
};

// Button code of a Brond 3 button message.
class Brond3Button : public EnumClass<Brond3Button> {
public:
    enum Value : int {
        ok,
        onOff,
        right,
        scene,
        speed,
        undo,
        cancel,
        left,
        dimmerConf,
        colorConf,
        sliderWheel
    };
    QR_ENUM_VALUE_MEMBERS(Brond3Button)

    static constexpr std::string_view typeName = "Brond3Button";
    static constexpr std::array<std::string_view, 11> valueNames{
        "ok",     "onOff", "right",      "scene",     "speed",      "undo",
        "cancel", "left",  "dimmerConf", "colorConf", "sliderWheel"};
    // Button codes equal the ordinals, 0..10.
    static constexpr std::array<int, 11> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
};

// Button code of a Brond 5 button message (the panel also sends the plain codes 0, 7 and 12).
class Brond5Button : public EnumClass<Brond5Button> {
public:
    enum Value : int {
        scene1,
        scene2,
        scene3,
        scene4,
        scene5,
        scene6,
        satMinus,
        satPlus,
        dimMinus,
        dimPlus
    };
    QR_ENUM_VALUE_MEMBERS(Brond5Button)

    static constexpr std::string_view typeName = "Brond5Button";
    static constexpr std::array<std::string_view, 10> valueNames{
        "scene1", "scene2",   "scene3",  "scene4",   "scene5",
        "scene6", "satMinus", "satPlus", "dimMinus", "dimPlus"};
    // Scene n is code n; 7 is skipped, so from satMinus on the number is two above the ordinal,
    // satMinus being ordinal 6 and code 8.
    static constexpr std::array<int, 10> numbers{1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
};

// Press kind in a Brond 3 or Brond 5 button message.
class ButtonEvent : public EnumClass<ButtonEvent> {
public:
    enum Value : int { evSingleClick, evTouched, evReleased, evLongTouch, evUltraLong, evMove };
    QR_ENUM_VALUE_MEMBERS(ButtonEvent)

    static constexpr std::string_view typeName = "ButtonEvent";
    static constexpr std::array<std::string_view, 6> valueNames{
        "evSingleClick", "evTouched", "evReleased", "evLongTouch", "evUltraLong", "evMove"};
    // Wire 4 has no event, so from evLongTouch on the number is two above the ordinal: evLongTouch
    // is ordinal 3 and code 5.
    static constexpr std::array<int, 6> numbers{1, 2, 3, 5, 6, 7};
};

// The screen a Brond 3 display shows.
class ScreenCode : public EnumClass<ScreenCode> {
public:
    enum Value : int {
        welcome,
        zone,
        scene,
        dimmer,
        colour,
        speed,
        offBlackout,
        showLoading,
        error,
        systemMenu,
        liveMode,
        restoreScreen,
        cmy,
        extraColor,
        cloud
    };
    QR_ENUM_VALUE_MEMBERS(ScreenCode)

    static constexpr std::string_view typeName = "ScreenCode";
    static constexpr std::array<std::string_view, 15> valueNames{
        "welcome",  "zone",          "scene",       "dimmer",     "colour",
        "speed",    "offBlackout",   "showLoading", "error",      "systemMenu",
        "liveMode", "restoreScreen", "cmy",         "extraColor", "cloud"};
    // Wire numbers equal the ordinals, 0..14.
    static constexpr std::array<int, 15> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

    // None for a negative number or one above 14.
    static std::optional<ScreenCode> fromValue(long long value) { return firstWithNumber(value); }
};

// Bit 4 of a Brond status byte.
class LedStatus : public EnumClass<LedStatus> {
public:
    enum Value : int { on, off };
    QR_ENUM_VALUE_MEMBERS(LedStatus)

    static constexpr std::string_view typeName = "LedStatus";
    // No numbers table and no fromValue; on is ordinal 0 and off ordinal 1.
    static constexpr std::array<std::string_view, 2> valueNames{"on", "off"};
};

class LedSceneType : public EnumClass<LedSceneType> {
public:
    enum Value : int { ledSceneLevel, ledSceneNumber };
    QR_ENUM_VALUE_MEMBERS(LedSceneType)

    static constexpr std::string_view typeName = "LedSceneType";
    // Tells how a Brond 5 LED byte was read: ledSceneNumber when it is one scene's bit,
    // ledSceneLevel when it is a mask of scenes.
    static constexpr std::array<std::string_view, 2> valueNames{"ledSceneLevel", "ledSceneNumber"};
};

// The lit scene of a Brond 5: a single bit, or a mask of it and every lower scene.
class LedScene : public EnumClass<LedScene> {
public:
    enum Value : int {
        ledNoScene,
        ledScene1,
        ledScene2,
        ledScene3,
        ledScene4,
        ledScene5,
        ledScene6
    };
    QR_ENUM_VALUE_MEMBERS(LedScene)

    static constexpr std::string_view typeName = "LedScene";
    static constexpr std::array<std::string_view, 7> valueNames{
        "ledNoScene", "ledScene1", "ledScene2", "ledScene3", "ledScene4", "ledScene5", "ledScene6"};

    // Both accessors index their table by ordinal, so bits and masks must follow the enum order.
    int bit() const { return bits[static_cast<std::size_t>(ordinal())]; }
    int mask() const { return masks[static_cast<std::size_t>(ordinal())]; }

    static std::optional<LedScene> fromBit(long long value) {
        return findFirst([value](const LedScene& s) { return s.bit() == value; });
    }
    static std::optional<LedScene> fromMask(long long value) {
        return findFirst([value](const LedScene& s) { return s.mask() == value; });
    }

private:
    // Scene n is bit n-1; ledNoScene is 0.
    static constexpr std::array<int, 7> bits{0, 1, 2, 4, 8, 16, 32};
    // Each mask is the scene's bit together with every lower bit, 2^n - 1, so ledScene3 is 7.
    // Values 0 and 1 appear in both tables, giving ledNoScene and ledScene1 either way.
    static constexpr std::array<int, 7> masks{0, 1, 3, 7, 15, 31, 63};
};

// Operating mode in the discovery reply (one byte).
class DeviceState : public EnumClass<DeviceState> {
public:
    enum Value : int { standAlone, live };
    QR_ENUM_VALUE_MEMBERS(DeviceState)

    static constexpr std::string_view typeName = "DeviceState";
    static constexpr std::array<std::string_view, 2> valueNames{"standAlone", "live"};
    // Wire byte 0 is standAlone and 1 is live.
    static constexpr std::array<int, 2> numbers{0, 1};

    // None for any byte but 0 or 1.
    static std::optional<DeviceState> fromValue(long long value) { return firstWithNumber(value); }
};

}  // namespace qr
