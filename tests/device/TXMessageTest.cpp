/*
 * Checks the exact bytes each TXMessage subclass encodes into, and the static writers they build
 * on. Each frame starts with the device identifier's eight ASCII bytes, and its multi-byte numbers
 * are written little-endian. Messages that are built without an identifier or a message id take
 * them from the encode() argument or from the wall clock. expectFrames compares the frames as hex
 * text so that a failure shows the differing bytes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/base/WallClock.hpp"
#include "device/protocol/TXMessage.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::toHex;
using test::zeros;

// The eight bytes of this id run 0x01 to 0x08 from high to low, so written little-endian they
// appear as kIdBytes, lowest byte first.
constexpr std::int64_t kId = 0x0102030405060708;
const Bytes kIdBytes = hex("08 07 06 05 04 03 02 01");
// The little-endian encoding of id 1, used where a constructor is passed 1 as its message id.
const Bytes kId1 = hex("01 00 00 00 00 00 00 00");

struct FrameCase {
    const char* name;
    std::shared_ptr<const TXMessage> message;
    Bytes expected;
};

// Compares each case separately so that one bad frame does not hide the others; the case name tags
// any failure.
void expectFrames(const std::vector<FrameCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(c.message->encode()), toHex(c.expected)) << c.name;
    }
}

TEST(TXFrames, FixedBodies) {
    expectFrames({
        {"poll", std::make_shared<PollTXMessage>(DeviceIdentifier::korvAll),
         hex("4B 4F 52 56 5F 41 4C 4C 00 00 12 00 00 00")},
        {"zone status", std::make_shared<ZoneStatusTXMessage>(3, DeviceIdentifier::talvo11A, 1),
         ascii("Talvo11A") + hex("25 00 01 00 00 00 00 00 00 00 03 00")},
        {"scene status", std::make_shared<SceneStatusTXMessage>(5, DeviceIdentifier::brond3A, kId),
         ascii("Brond_3A") + hex("0B 01") + kIdBytes + hex("01 00 18 00 05 00")},
        {"quick scene",
         std::make_shared<BrondQuickSceneTriggerTXMessage>(7, DeviceIdentifier::brond5A),
         ascii("Brond_5A") + hex("06 00 07 00")},
        {"master version", std::make_shared<MasterVersionTXMessage>(DeviceIdentifier::brond3A),
         ascii("Brond_3A") + hex("09 00 0D 00 00 00")},
        {"quit", std::make_shared<QuitTXMessage>(DeviceIdentifier::talvo10A),
         ascii("TALVO10A") + hex("3C 00 00 00 00 00")},
        {"alive", std::make_shared<TcpAliveTXMessage>(DeviceIdentifier::mero2A, kId),
         ascii("Mero__2A") + hex("12 00") + kIdBytes},
        {"get salt", std::make_shared<TcpGetSaltTXMessage>(DeviceIdentifier::mero2A, kId),
         ascii("Mero__2A") + hex("47 00") + kIdBytes},
        {"scene names",
         std::make_shared<SceneNamesTXMessage>(0x0123, DeviceIdentifier::talvo11B, 1),
         ascii("Talvo11B") + hex("17 01") + kId1 + hex("23 01 20 00")},
        {"talvo 7 status", std::make_shared<Talvo7SceneStatusTXMessage>(DeviceIdentifier::talvo7B),
         ascii("Talvo_7B") + hex("6E 00")},
    });
}

// Button frames carry one byte for the button code, one for the event and two little-endian bytes
// for the value: 0x0102 becomes 02 01.
TEST(TXFrames, BrondButtons) {
    expectFrames({
        {"brond 1 button",
         std::make_shared<Brond1ButtonTXMessage>(Brond1SceneButton::sceneButton3,
                                                 Brond1OtherButton::noButton, 1,
                                                 DeviceIdentifier::brondU1),
         ascii("Brond_U1") + hex("65 00 04 00 01")},
        {"brond 1 select",
         std::make_shared<Brond1ButtonTXMessage>(Brond1SceneButton::noSceneButton,
                                                 Brond1OtherButton::select, 0,
                                                 DeviceIdentifier::brondU1),
         ascii("Brond_U1") + hex("65 00 00 04 00")},
        {"brond 1 led states",
         std::make_shared<Brond1LedStatesTXMessage>(DeviceIdentifier::brondU1),
         ascii("Brond_U1") + hex("6C 00 00 00 FF")},
        {"brond 3 button",
         std::make_shared<BrondButtonTXMessage>(Brond3Button(Brond3Button::dimmerConf).number(),
                                                ButtonEvent::evTouched, 0x0102,
                                                DeviceIdentifier::brond3A),
         ascii("Brond_3A") + hex("65 00 08 02 02 01")},
        {"brond 5 plain code",
         std::make_shared<BrondButtonTXMessage>(12, ButtonEvent::evReleased, 0,
                                                DeviceIdentifier::brond5A),
         ascii("Brond_5A") + hex("65 00 0C 03 00 00")},
    });
}

// With all three RGB parts present the frame carries them reversed (0x12, 0x34, 0x56 becomes 56 34
// 12 00). Otherwise it carries the plain value, so 500 becomes F4 01 00 00.
TEST(TXFrames, SceneStateColourOrValue) {
    expectFrames({
        {"colour form",
         std::make_shared<SceneStateTXMessage>(2, 1, TriggerCommand::sceneColorSet, 99, 0x12, 0x34,
                                               0x56, DeviceIdentifier::talvo7B),
         ascii("Talvo_7B") + hex("6D 00 02 00 01 00 07 00 56 34 12 00")},
        {"value form",
         std::make_shared<SceneStateTXMessage>(2, 1, TriggerCommand::sceneDimmerSet, 500,
                                               std::nullopt, std::nullopt, std::nullopt,
                                               DeviceIdentifier::talvo7B),
         ascii("Talvo_7B") + hex("6D 00 02 00 01 00 05 00 F4 01 00 00")},
        {"two colour parts are not a colour",
         std::make_shared<SceneStateTXMessage>(0, 0, TriggerCommand::sceneOn, 0x01020304, 1, 2,
                                               std::nullopt, DeviceIdentifier::brond5A),
         ascii("Brond_5A") + hex("6D 00 00 00 00 00 01 00 04 03 02 01")},
        {"extended",
         std::make_shared<ExtendedSceneStateTXMessage>(3, TriggerCommand::sceneDimmerSet, 0x1234,
                                                       3000, RgbParts{1, 2, 3},
                                                       DeviceIdentifier::brond3A),
         ascii("Brond_3A") + hex("6D 00 03 00 00 05 34 12 B8 0B 00 00 03 02 01 00")},
    });
}

TEST(TXFrames, SceneTriggerLengthFollowsTheCommand) {
    // This is the 20 bytes every trigger frame shares: the identifier, two bytes, the id and two
    // more bytes.
    const Bytes head = ascii("Talvo11A") + hex("0A 01") + kId1 + hex("01 00");
    auto trigger = [](TriggerCommand command, SceneTriggerPayload payload) {
        return std::make_shared<SceneTriggerTXMessage>(command, payload, DeviceIdentifier::talvo11A,
                                                       1);
    };
    // The two bytes after the head hold the whole frame's length: 0x1B is 27 = 20 + 7, and 0x21 is
    // 33 = 20 + 13. The byte after the command byte is 3 plus the value's width: 3 with no value,
    // 5 for two bytes, 9 for six bytes.
    expectFrames({
        {"on", trigger(TriggerCommand::sceneOn, {4, 0, {}, {}, {}}),
         head + hex("1B 00 01 03 04 00 00")},
        {"reset", trigger(TriggerCommand::sceneReset, {4, 0, {}, {}, {}}),
         head + hex("1B 00 04 03 04 00 00")},
        {"dimmer", trigger(TriggerCommand::sceneDimmerSet, {4, 0, 32768, {}, {}}),
         head + hex("1D 00 05 05 04 00 00 00 80")},
        {"speed", trigger(TriggerCommand::sceneSpeedSet, {4, 0, 3000, {}, {}}),
         head + hex("1D 00 06 05 04 00 00 B8 0B")},
        {"hue in three bytes", trigger(TriggerCommand::sceneHueSet, {4, 0, 0x123456, {}, {}}),
         head + hex("1E 00 0B 06 04 00 00 56 34 12")},
        {"extra colour", trigger(TriggerCommand::sceneExtraColorSet, {4, 0, 0x0102, 0xFFFF, {}}),
         head + hex("1F 00 0C 07 04 00 00 02 01 FF FF")},
        {"colour", trigger(TriggerCommand::sceneColorSet, {4, 0, 0xFFFF, 0x8000, 0}),
         head + hex("21 00 07 09 04 00 00 FF FF 00 80 00 00")},
    });
    // The same lengths again, measured directly: 27 bytes with no value and 33 bytes with three
    // two-byte values.
    EXPECT_EQ(trigger(TriggerCommand::sceneOn, {4, 0, {}, {}, {}})->encode().size(), 27U);
    EXPECT_EQ(trigger(TriggerCommand::sceneColorSet, {4, 0, 1, 2, 3})->encode().size(), 33U);
    // The expected lengths for these raw command numbers (0, 0 and 5) are fixed here directly,
    // without building a frame.
    EXPECT_EQ(SceneTriggerTXMessage::payloadLengthFor(8), 0);
    EXPECT_EQ(SceneTriggerTXMessage::payloadLengthFor(9), 0);
    EXPECT_EQ(SceneTriggerTXMessage::payloadLengthFor(10), 5);
}

TEST(TXFrames, ReadFileFirstAndNextBlock) {
    // The path is padded with zeros to a 32-byte field: 18 characters plus 14 zeros.
    const Bytes path = ascii("Show1/show_map.xml") + zeros(14);
    expectFrames({
        {"first",
         std::make_shared<ReadFileTXMessage>("Show1/show_map.xml", true, false,
                                             DeviceIdentifier::mero1A),
         ascii("Mero__1A") + hex("1F 00") + path + hex("00 00 00 00 00 00")},
        {"next with block space",
         std::make_shared<ReadFileTXMessage>("Show1/show_map.xml", false, true,
                                             DeviceIdentifier::mero1A),
         ascii("Mero__1A") + hex("1F 00") + path + hex("01 00 00 02 00 00") + zeros(512)},
    });
}

// writeFixedString always writes exactly the field width: it pads short text with zeros and cuts
// long text at the width.
TEST(TXWriters, FixedStringsAreCutOrPadded) {
    Bytes out;
    TXMessage::writeFixedString(out, "remote", 32);
    EXPECT_EQ(out, ascii("remote") + zeros(26));
    out.clear();
    const std::string longPath = "0123456789012345678901234567890123456789";
    TXMessage::writeFixedString(out, longPath, 32);
    EXPECT_EQ(out, ascii(longPath.substr(0, 32)));
    out.clear();
    // writeUint writes only the requested number of low bytes, lowest first: 0xABCDEF over 3 bytes
    // gives EF CD AB.
    TXMessage::writeUint(out, 0x0102030405060708ULL, 8);
    TXMessage::writeUint(out, 0xABCDEF, 3);
    TXMessage::writeZeros(out, 2);
    EXPECT_EQ(out, kIdBytes + hex("EF CD AB 00 00"));
}

TEST(TXIdentity, MissingIdentifierAndFallback) {
    const QuitTXMessage quit;
    // encode() with no argument must throw std::invalid_argument when the message has no
    // identifier of its own.
    try {
        (void)quit.encode();
        FAIL() << "encode without identifier must fail";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The device identifier must be set before a message is sent");
    }
    // The identifier passed to encode() fills in the missing one.
    EXPECT_EQ(quit.encode(DeviceIdentifier::talvo11D),
              ascii("Talvo11D") + hex("3C 00 00 00 00 00"));
    const QuitTXMessage own(DeviceIdentifier::talvo11A);
    // An identifier the message already has wins over the one passed to encode().
    EXPECT_EQ(own.encode(DeviceIdentifier::talvo11D), ascii("Talvo11A") + hex("3C 00 00 00 00 00"));
    EXPECT_EQ(own.text(), "QuitTXMessage(OpCode.quit)");
}

TEST(TXIdentity, DefaultIdsComeFromTheWallClock) {
    // Both messages built while this fixed source is set take 1765880000123 as their default id.
    // That is 0x019B26A66E7B, which is written as 7B 6E A6 26 9B 01 00 00 in the frame.
    setWallClockSource([] { return std::int64_t{1765880000123}; });
    const TcpAliveTXMessage a(DeviceIdentifier::talvo11A);
    const TcpAliveTXMessage b(DeviceIdentifier::talvo11A);
    // An empty source goes back to the normal clock, so the message built afterwards gets a later
    // id.
    setWallClockSource({});
    EXPECT_EQ(a.messageId(), 1765880000123);
    EXPECT_EQ(a.messageId(), b.messageId());
    EXPECT_EQ(a.encode(), ascii("Talvo11A") + hex("12 00 7B 6E A6 26 9B 01 00 00"));
    const TcpAliveTXMessage now(DeviceIdentifier::talvo11A);
    EXPECT_GT(now.messageId(), 1765880000123);
}

}  // namespace
}  // namespace qr
