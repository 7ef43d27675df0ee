/*
 * Checks the device model and protocol enumerations against fixed tables written inline in each
 * test. It covers the serial-range lookup of a device type, the capability flags and sets of each
 * type, exact identifier texts, the "Class.enumerator" text form, opcode numbers, numeric lookups
 * with their fallbacks, and trigger command numbers. Tables are compared by index with each
 * enumeration's values(), so adding, removing or reordering an enumerator breaks a size or index
 * assertion. Only the failed device type lookup is observed through LogCapture, to pin down where
 * its message goes.
 */
#include <gtest/gtest.h>

#include "device/model/DeviceType.hpp"
#include "device/protocol/OpCode.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/TriggerCommand.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

// One row of the parameterised table: the identifier and serial passed to fromIdentifier and the
// model it must yield. The serial is 64-bit, so rows can hold -3 and 4294967295.
struct SerialCase {
    DeviceIdentifier::Value identifier;
    std::int64_t serial;
    DeviceType::Value expected;
};

class SerialBounds : public ::testing::TestWithParam<SerialCase> {};

// Compares names rather than DeviceType values so that a failure prints readable model names, and
// streams the serial to tell apart rows that share an identifier.
TEST_P(SerialBounds, PickTheModelByRange) {
    const auto& c = GetParam();
    const auto type = DeviceType::fromIdentifier(c.identifier, c.serial);
    // ASSERT stops the test before the empty optional would be dereferenced on the next line.
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->name(), DeviceType(c.expected).name()) << "serial " << c.serial;
}

// The brondU1 rows probe both sides of each boundary: 1 to 7100 gives brond1A, 7101 to 20000 gives
// brond1C, 20001 to 45000 gives brond1B, and 45001, 0, -3 and 4294967295 all fall back to brond1C.
// For talvo10A only 181001 to 183000 gives talvo10B. talvo11D and zelvane each get one row.
INSTANTIATE_TEST_SUITE_P(
    Brond1AndTalvo10, SerialBounds,
    ::testing::Values(SerialCase{DeviceIdentifier::brondU1, 1, DeviceType::brond1A},
                      SerialCase{DeviceIdentifier::brondU1, 7100, DeviceType::brond1A},
                      SerialCase{DeviceIdentifier::brondU1, 7101, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::brondU1, 20000, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::brondU1, 20001, DeviceType::brond1B},
                      SerialCase{DeviceIdentifier::brondU1, 45000, DeviceType::brond1B},
                      SerialCase{DeviceIdentifier::brondU1, 45001, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::brondU1, 0, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::brondU1, -3, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::brondU1, 4294967295, DeviceType::brond1C},
                      SerialCase{DeviceIdentifier::talvo10A, 181000, DeviceType::talvo10A},
                      SerialCase{DeviceIdentifier::talvo10A, 181001, DeviceType::talvo10B},
                      SerialCase{DeviceIdentifier::talvo10A, 183000, DeviceType::talvo10B},
                      SerialCase{DeviceIdentifier::talvo10A, 183001, DeviceType::talvo10A},
                      SerialCase{DeviceIdentifier::talvo11D, 5, DeviceType::talvo11D},
                      SerialCase{DeviceIdentifier::zelvane, 0, DeviceType::zelvane}),
    [](const ::testing::TestParamInfo<SerialCase>& p) {
        // gtest test names may hold only letters, digits and underscores, so the minus sign is
        // replaced and the -3 row gets the suffix m3.
        std::string serial = std::to_string(p.param.serial);
        for (char& c : serial) {
            if (c == '-')
                c = 'm';
        }
        // Identifier name plus serial keeps every generated name unique, since no two rows share
        // both.
        return std::string(DeviceIdentifier(p.param.identifier).name()) + "_" + serial;
    });

// korvAll with serial 5 yields no type. Exactly one developer record must appear, with source
// "DeviceTypeEnum" and a message built from the identifier's text form and the serial. lines()
// must stay empty, so nothing reaches the ordinary log.
TEST(DeviceTypeLookup, UnknownIdentifierGoesToTheDeveloperLog) {
    test::LogCapture capture;
    EXPECT_FALSE(DeviceType::fromIdentifier(DeviceIdentifier::korvAll, 5).has_value());
    const auto records = capture.devRecords();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].source, "DeviceTypeEnum");
    EXPECT_EQ(records[0].message, "Unable to find device type for DeviceIdentifier.korvAll / 5");
    EXPECT_TRUE(capture.lines().empty());
}

TEST(DeviceTypeTable, CapabilitiesAndSets) {
    // name, identifier text, controller, showMap, speed, colour, pause
    struct Row {
        const char* name;
        const char* wire;
        bool controller, showMap, speed, colour, pause;
    };
    // Rows must follow DeviceType::values() order, because the loop pairs them with values() by
    // index.
    const Row rows[] = {
        {"brond1A", "Brond_U1", true, false, true, true, false},
        {"brond1B", "Brond_U1", true, false, true, true, false},
        {"brond1C", "Brond_U1", true, false, true, true, false},
        {"brond3", "Brond_3A", true, true, true, true, true},
        {"brond5A", "Brond_5A", true, false, false, true, false},
        {"talvo10A", "TALVO10A", true, false, false, false, false},
        {"talvo10B", "TALVO10A", true, false, false, false, false},
        {"talvo7", "Talvo_7B", true, false, true, true, false},
        {"mero1A", "Mero__1A", true, true, true, true, true},
        {"talvo11A", "Talvo11A", true, true, true, true, true},
        {"talvo11B", "Talvo11B", true, true, true, true, true},
        {"talvo11D", "Talvo11D", true, true, true, true, true},
        {"mero2A", "Mero__2A", true, true, true, true, true},
        {"pommerix", "Pommerix", false, false, false, false, false},
        {"zelvane", "Zelvane_", false, false, false, false, false},
    };
    // Checking the size first keeps values()[i] inside the range in the loop.
    ASSERT_EQ(DeviceType::values().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const DeviceType type = DeviceType::values()[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(type.name(), rows[i].name);
        // Several types share one wire text: brond1A, brond1B and brond1C all report Brond_U1, and
        // talvo10A and talvo10B both report TALVO10A. This shared text is why fromIdentifier also
        // needs the serial.
        EXPECT_EQ(type.identifier().wireText(), rows[i].wire);
        EXPECT_EQ(type.belongsTo(DeviceSet::controllers), rows[i].controller);
        // For every listed type, membership in the software set is asserted to be the exact
        // opposite of membership in the controllers set.
        EXPECT_EQ(type.belongsTo(DeviceSet::software), !rows[i].controller);
        EXPECT_EQ(type.hasShowMap(), rows[i].showMap);
        EXPECT_EQ(type.hasSpeed(), rows[i].speed);
        EXPECT_EQ(type.hasColour(), rows[i].colour);
        EXPECT_EQ(type.hasPause(), rows[i].pause);
    }
    // pommerix and zelvane also have sets of their own. For zelvane, its own set is first in
    // deviceSets().
    EXPECT_TRUE(DeviceType(DeviceType::pommerix).belongsTo(DeviceSet::pommerix));
    EXPECT_FALSE(DeviceType(DeviceType::pommerix).belongsTo(DeviceSet::zelvane));
    EXPECT_EQ(DeviceType(DeviceType::zelvane).deviceSets().front(), DeviceSet::zelvane);
}

// fromText needs an exact match: letter case, length and a trailing space each cause a miss, and
// the empty string gives nothing.
TEST(DeviceIdentifierLookup, ExactEightCharacterTexts) {
    EXPECT_EQ(DeviceIdentifier::fromText("Brond_U1"), DeviceIdentifier::brondU1);
    EXPECT_EQ(DeviceIdentifier::fromText("Zelvane_"), DeviceIdentifier::zelvane);
    EXPECT_FALSE(DeviceIdentifier::fromText("brond_u1"));
    EXPECT_FALSE(DeviceIdentifier::fromText("BROND_U1"));
    EXPECT_FALSE(DeviceIdentifier::fromText("Brond_U"));
    EXPECT_FALSE(DeviceIdentifier::fromText("Brond_U1 "));
    EXPECT_FALSE(DeviceIdentifier::fromText(""));
    // Of the identifiers probed, only mero1A and mero2A have a cloud alias. talvo11A has none.
    EXPECT_EQ(DeviceIdentifier(DeviceIdentifier::mero1A).cloudAlias(), "MERO1");
    EXPECT_EQ(DeviceIdentifier(DeviceIdentifier::mero2A).cloudAlias(), "MERO2");
    EXPECT_FALSE(DeviceIdentifier(DeviceIdentifier::talvo11A).cloudAlias());
    // Every identifier's wire text is eight characters long, and only pommerix and zelvane report
    // sized file data.
    for (const auto id : DeviceIdentifier::values()) {
        EXPECT_EQ(id.wireText().size(), 8U);
        EXPECT_EQ(id.hasSizedFileData(),
                  id == DeviceIdentifier::pommerix || id == DeviceIdentifier::zelvane);
    }
}

// For every enumeration probed, text() is the class name, a dot, then the enumerator name.
TEST(EnumTextForm, NameDotValue) {
    EXPECT_EQ(DeviceIdentifier(DeviceIdentifier::brondU1).text(), "DeviceIdentifier.brondU1");
    EXPECT_EQ(OpCode(OpCode::poll).text(), "OpCode.poll");
    EXPECT_EQ(DeviceType(DeviceType::talvo10B).text(), "DeviceType.talvo10B");
    EXPECT_EQ(TriggerCommand(TriggerCommand::sceneHueSet).text(), "TriggerCommand.sceneHueSet");
    EXPECT_EQ(ResponseStatus(ResponseStatus::invalidLoginPassword).text(),
              "ResponseStatus.invalidLoginPassword");
    EXPECT_EQ(LedScene(LedScene::ledScene3).text(), "LedScene.ledScene3");
}

TEST(OpCodeTable, CodesInDeclarationOrderAndFirstMatchWins) {
    // Codes are listed in declaration order. 101 appears twice, for brond1TouchButton and then
    // brondButton.
    const int codes[] = {0,   1,   6,   9,   18,  31,  32,  35,  37,  60,  71,  72,  101, 101,
                         102, 103, 104, 105, 106, 107, 108, 109, 110, 201, 266, 267, 279, 296};
    ASSERT_EQ(OpCode::values().size(), std::size(codes));
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(OpCode::values()[i].code(), codes[i]) << OpCode::values()[i].text();
    }
    // fromCode returns the first enumerator in declaration order that has the code. The two
    // enumerators stay distinct values even though they share 101.
    EXPECT_EQ(OpCode::fromCode(101), OpCode::brond1TouchButton);
    EXPECT_EQ(OpCode(OpCode::brondButton).code(), 101);
    EXPECT_NE(OpCode(OpCode::brondButton), OpCode::brond1TouchButton);
    EXPECT_EQ(OpCode::fromCode(296), OpCode::showStatus);
    // 2 and 65535 appear nowhere in the table, so no opcode is returned for them.
    EXPECT_FALSE(OpCode::fromCode(2));
    EXPECT_FALSE(OpCode::fromCode(65535));
}

TEST(ValueLookups, FallbacksAndNone) {
    // For the numbers probed here, some lookups answer with an unknown-style enumerator:
    // ResponseStatus -1, Mode 3, LedState 5, PowerButtonState 3 and SceneButtonState 3. Others
    // return nothing: SceneState 9, BlackoutState 2, Brond1SceneButton 3 and ScreenCode 15.
    EXPECT_EQ(ResponseStatus::fromValue(7), ResponseStatus::unknownError);
    EXPECT_EQ(ResponseStatus::fromValue(100), ResponseStatus::invalidLoginPassword);
    EXPECT_EQ(ResponseStatus::fromValue(31).description(), "Operation not permitted");
    EXPECT_EQ(ResponseStatus::fromValue(0).description(), "No error");
    EXPECT_EQ(ResponseStatus::fromValue(-1).description(), "Unknown error");
    EXPECT_EQ(AuthenticationStatus::fromValue(4), AuthenticationStatus::authenticationUnknown);
    // The two scene-state lookups differ: 9 is running for Talvo7SceneState but gives nothing for
    // SceneState.
    EXPECT_EQ(Talvo7SceneState::fromValue(9), Talvo7SceneState::running);
    EXPECT_EQ(Talvo7SceneState::fromValue(0), Talvo7SceneState::stopped);
    EXPECT_FALSE(SceneState::fromValue(9));
    EXPECT_EQ(SceneState::fromValue(3), SceneState::stopping);
    EXPECT_FALSE(BlackoutState::fromValue(2));
    EXPECT_EQ(Mode::fromValue(3), Mode::modeUnknown);
    EXPECT_EQ(LedState::fromValue(2), LedState::colorLedOn);
    EXPECT_EQ(LedState::fromValue(5), LedState::ledUnknown);
    EXPECT_EQ(PowerButtonState::fromValue(4), PowerButtonState::buttonSelect);
    EXPECT_EQ(PowerButtonState::fromValue(3), PowerButtonState::buttonUnknown);
    // These lookups take bit values: 128 is bit 7 and gives button8, and 16 is bit 4 and gives
    // sceneButton5.
    EXPECT_EQ(SceneButtonState::fromValue(128), SceneButtonState::button8);
    EXPECT_EQ(SceneButtonState::fromValue(3), SceneButtonState::buttonUnknown);
    EXPECT_EQ(Brond1SceneButton::fromValue(16), Brond1SceneButton::sceneButton5);
    EXPECT_FALSE(Brond1SceneButton::fromValue(3));
    EXPECT_EQ(ScreenCode::fromValue(14), ScreenCode::cloud);
    EXPECT_FALSE(ScreenCode::fromValue(15));
    EXPECT_EQ(DeviceState::fromValue(1), DeviceState::live);
    // fromMask and fromBit differ. Mask 7 (bits 0 to 2) gives ledScene3 and mask 0 gives
    // ledNoScene. fromBit rejects 7 and maps 32 (bit 5) to ledScene6.
    EXPECT_EQ(LedScene::fromMask(7), LedScene::ledScene3);
    EXPECT_FALSE(LedScene::fromBit(7));
    EXPECT_EQ(LedScene::fromBit(32), LedScene::ledScene6);
    EXPECT_EQ(LedScene::fromMask(0), LedScene::ledNoScene);
    // number() is checked on three button and event enumerations.
    EXPECT_EQ(Brond5Button(Brond5Button::satMinus).number(), 8);
    EXPECT_EQ(ButtonEvent(ButtonEvent::evLongTouch).number(), 5);
    EXPECT_EQ(Brond3Button(Brond3Button::sliderWheel).number(), 10);
}

TEST(TriggerCommandNumbers, GapAtEightToTen) {
    // Numbers in declaration order, skipping 8, 9 and 10. values()[i] must carry numbers[i].
    const int numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12};
    ASSERT_EQ(TriggerCommand::values().size(), std::size(numbers));
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_EQ(TriggerCommand::values()[i].number(), numbers[i]);
    }
    // 9 lies in the gap and gives nothing. 12 is the last number and maps to sceneExtraColorSet.
    EXPECT_FALSE(TriggerCommand::fromValue(9));
    EXPECT_EQ(TriggerCommand::fromValue(12), TriggerCommand::sceneExtraColorSet);
}

}  // namespace
}  // namespace qr
