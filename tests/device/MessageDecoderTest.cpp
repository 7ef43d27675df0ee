/*
 * Drives MessageDecoder with hand-built byte frames and checks three things: the decoded messages,
 * the bytes left unread in the ByteDataBuffer, and the log lines caught by LogCapture. Each frame
 * is an eight-character ASCII device identifier, a little-endian two-byte op code and a body,
 * built from the ascii, hex and zeros helpers. The describe helpers flatten each decoded RXMessage
 * into one line of text, so a whole expected result fits in one string. The datagram groups call
 * decode on one frame at a time. The stream groups feed bytes to decodeAll and check that
 * incomplete frames wait, frames with no message are dropped, errors leave the buffer usable and
 * chunk size never changes the result.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "device/protocol/MessageDecoder.hpp"
#include "support/Hex.hpp"
#include "support/LogCapture.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::LogCapture;
using test::toHex;
using test::zeros;

// ---- Literal frames -------------------------------------------------------

const Bytes kAlive = ascii("Mero__2A") + hex("12 00  01 02 03 04 05 06 07 08");
// Identifier "KORV_ALL" is the poll that the decoder drops without any message or log line, as
// PollIsIgnoredSilently and the stream tests show.
const Bytes kPoll = ascii("KORV_ALL") + hex("00 00  12 00 00 00");
// Op code 0x0009 with a four-byte body decodes to a MasterVersionRXMessage. Several tests append
// it as a known complete frame that follows another frame.
const Bytes kMasterVersion = ascii("Brond_3A") + hex("09 00  0D 00 00 00");
// Body after eight leading bytes, all little-endian: zone 02 00 = 2, scene 05 00 = 5, state 01 00
// = paused, dimmer E8 03 = 1000, speed F4 01 = 500, colour 56 34 12 00 = 0x00123456, then four
// 16-bit extras 1, 65535, 2 and 3.
const Bytes kZone = ascii("Brond_3A") + hex("25 00  11 22 33 44 55 66 77 88"
                                            "02 00  05 00  01 00  E8 03  F4 01  56 34 12 00"
                                            "01 00  FF FF  02 00  03 00");
// Op code 0x010B. After eight bytes come 01 00, 24 00, the scene 07 00 = 7 and the item count 0A =
// 10. Each item is then a kind byte followed by a value whose width depends on the kind.
const Bytes kSceneStatus = ascii("Talvo11A") + hex("0B 01  01 00 00 00 00 00 00 00"
                                                   "01 00  24 00  07 00  0A"
                                                   "09 03 00"              // zone index 3
                                                   "00 01"                 // scene state paused
                                                   "01 FF FF"              // dimmer
                                                   "02 70 17"              // speed 6000
                                                   "03 01 00 02 00 03 00"  // colour b g r
                                                   "04 01"                 // blackout on
                                                   "05 10 00"              // saturation
                                                   "06 01 02 03"           // hue (3 bytes)
                                                   "07 02 00 00 80"        // extra colour 2
                                                   "08 05 00");            // priority 5
// The 16-bit value 03 00 after the eight-byte field is the scene number 3. The final 08 00 gives
// the name field as 8 bytes, which is why kSceneName pads "Intro" with three zeros.
const Bytes kNameHeader =
    ascii("Talvo11B") + hex("17 01  01 00 00 00 00 00 00 00  00 00  00 00  03 00  08 00");
const Bytes kSceneName = kNameHeader + ascii("Intro") + zeros(3);
const Bytes kButton = ascii("Brond_3A") + hex("65 00  08 02 02 01");
// A 32-byte path field (18 characters plus 14 zeros) follows the op code. Then come a 16-bit flag
// of 0, which reads as the last block, a 32-bit length of 5, and exactly five data bytes.
const Bytes kSizedFile = ascii("Pommerix") + hex("20 00") + ascii("Show1/show_map.xml") +
                         zeros(14) + hex("00 00 05 00 00 00") + ascii("hello");
// Body: an eight-byte little-endian id, a four-byte status of 0 (noError), then 32 salt bytes 00
// to 1F, so SaltBytesAreKeptInOrder can see any reordering.
const Bytes kSalt = ascii("Mero__2A") + hex("47 00  01 02 03 04 05 06 07 08  00 00 00 00"
                                            "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
                                            "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
// The led byte at body offset 3 is 04, a single bit, so it reads as ledScene3 by number. The last
// three bytes are red 255, green 128 and blue 0.
const Bytes kBrond5 = ascii("Brond_5A") + hex("23 00  00 00 01 04 FF 80 00");

// The device state byte is the only part a caller varies: "00" and "01" decode, while "07" makes
// the decoder throw InvalidDeviceStateException. The AA runs are filler at offsets the decoder
// does not check.
Bytes pollReply(const char* deviceStateHex) {
    // Worked values: firmware 23 01 = 0x0123 = 291, serial FE FF FF FF = 4294967294, and the
    // trailing port 7F 09 = 0x097F = 2431. The device state byte sits seven bytes before the end.
    return ascii("Talvo11A") + hex("C9 00") + ascii("Stage") + zeros(5) +
           hex("AA AA AA AA AA AA AA AA AA AA  23 01  AA AA AA AA  FE FF FF FF") +
           hex("AA AA AA AA AA AA AA AA AA AA") + hex(deviceStateHex) +
           hex("AA AA AA AA AA  7F 09");
}

// The name field is 10 bytes and so is the password field, both zero-padded. After one skipped
// byte, firmware is the single byte 07 and the serial is 34 12 = 0x1234 = 4660.
const Bytes kBrond1PollReply = ascii("Brond_U1") + hex("01 00") + ascii("Brond one") + zeros(1) +
                               ascii("secret") + zeros(4) + hex("AA 07 34 12");

// Builds a 56-byte uiStatus body: a zero byte, a two-byte display number, 12 bytes of first text,
// a one-byte zone, 12 bytes of second text, 12 filler bytes, four screen/led/state bytes, 11
// filler bytes and a final byte. Callers pick the display number and the four status bytes.
Bytes uiStatusFull(const char* displayHex, const char* screenLedStateHex) {
    return ascii("Brond_3A") + hex("23 00  00") + hex(displayHex) + ascii("Scene 12") + zeros(4) +
           hex("02") + ascii("Dimmer 80%") + zeros(2) + hex("AA AA AA AA AA AA AA AA AA AA AA AA") +
           hex(screenLedStateHex) + hex("AA AA AA AA AA AA AA AA AA AA AA  01");
}

// ---- Reading messages back as text ---------------------------------------

std::string quoted(const std::optional<std::string>& text) {
    // Brackets make empty text and trailing spaces visible in the expected strings, and "none"
    // keeps an absent value apart from an empty one.
    return text ? "[" + *text + "]" : "none";
}

template <typename E>
std::string enumText(const std::optional<E>& value) {
    return value ? value->text() : "none";
}

// Prints the kind name and then, for kinds that carry a value, that value. Blackout, saturation
// and hue print their name only, which is why kSceneStatusItems lists them bare.
std::string itemText(const StatusItem& item) {
    std::ostringstream out;
    out << kindOf(item).name();
    if (const auto* state = std::get_if<SceneStateStatusItem>(&item)) {
        out << " " << state->state.text();
    } else if (const auto* dimmer = std::get_if<DimmerStatusItem>(&item)) {
        out << " " << dimmer->level;
    } else if (const auto* speed = std::get_if<SpeedStatusItem>(&item)) {
        out << " " << speed->level;
    } else if (const auto* priority = std::get_if<PriorityStatusItem>(&item)) {
        out << " " << priority->priority;
    } else if (const auto* zone = std::get_if<ZoneIndexStatusItem>(&item)) {
        out << " " << zone->zone;
    } else if (const auto* c = std::get_if<ColourStatusItem>(&item)) {
        // The colour item is printed in the order it is stored in the frame: blue, green, red. In
        // kSceneStatus the bytes 01 00 02 00 03 00 give b1 g2 r3.
        out << " b" << c->blue << " g" << c->green << " r" << c->red;
    } else if (const auto* e = std::get_if<ExtraColourStatusItem>(&item)) {
        out << " " << e->index << ":" << e->level;
    }
    return out.str();
}

std::string hex32(std::uint32_t value) {
    std::ostringstream out;
    // Always eight upper-case digits, so 0x123456 prints as 0x00123456 and the full 28-bit value
    // as 0x0FFFFFFF.
    out << "0x" << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << value;
    return out.str();
}

// Starts every line with the class name and device identifier, then adds the fields of the first
// matching dynamic_cast. The first match wins, so a class that derives from a later one must
// appear earlier in the chain. SizedFileDataRXMessage goes through the FileDataRXMessage branch.
std::string describe(const RXMessage& m) {
    std::ostringstream out;
    out << m.className() << " " << m.deviceIdentifier().name();
    if (const auto* p = dynamic_cast<const PollReplyRXMessage*>(&m)) {
        out << " name=[" << p->name() << "] fw=" << p->firmwareVersion()
            << " serial=" << p->serial() << " port=" << p->tcpPort();
    } else if (const auto* b = dynamic_cast<const Brond1PollReplyRXMessage*>(&m)) {
        out << " name=[" << b->name() << "] password=[" << b->devicePassword()
            << "] fw=" << b->firmwareVersion() << " serial=" << b->serial();
    } else if (const auto* f = dynamic_cast<const FileDataRXMessage*>(&m)) {
        out << " path=[" << f->path() << "] last=" << f->isLastBlock()
            << " length=" << f->dataLength() << " bytes=" << f->data().size();
    } else if (const auto* s = dynamic_cast<const Brond5StatusRXMessage*>(&m)) {
        // litScene is optional: a led byte that is neither a single bit nor a low-bit mask gives
        // "none" rather than a pair.
        out << " lit="
            << (s->litScene() ? s->litScene()->first.text() + "/" + s->litScene()->second.text()
                              : "none")
            << " rgb=" << int{s->red()} << "," << int{s->green()} << "," << int{s->blue()};
    } else if (const auto* u = dynamic_cast<const UiStatusV2RXMessage*>(&m)) {
        out << " display=" << u->displayNumber() << " text1=[" << u->firstDisplayText()
            << "] zone=" << int{u->zoneNumber()} << " text2=[" << u->secondDisplayText()
            << "] screen=" << enumText(u->screenCode()) << " led=" << u->ledStatus().text()
            << " state=" << enumText(u->sceneState());
    } else if (const auto* z = dynamic_cast<const ZoneStatusRXMessage*>(&m)) {
        out << " zone=" << z->zone() << " scene=" << z->scene()
            << " state=" << enumText(z->sceneState()) << " dimmer=" << z->dimmer()
            << " speed=" << z->speed() << " colour=" << hex32(z->colour())
            << " extra=" << z->extraValues()[0] << "," << z->extraValues()[1] << ","
            << z->extraValues()[2] << "," << z->extraValues()[3];
    } else if (const auto* g = dynamic_cast<const TcpGetSaltRXMessage*>(&m)) {
        out << " id=" << g->messageId() << " status=" << g->responseStatus().text()
            << " salt=" << g->salt().size();
    } else if (const auto* a = dynamic_cast<const TcpAuthenticateRXMessage*>(&m)) {
        out << " status=" << a->responseStatus().text();
    } else if (const auto* t = dynamic_cast<const Talvo7SceneStatusRXMessage*>(&m)) {
        out << " zone=" << t->zone() << " scene=" << t->scene() << " play=" << t->playState().text()
            << " dimmer=" << t->dimmer() << " speed=" << t->speed()
            << " colour=" << hex32(t->colour());
    } else if (const auto* st = dynamic_cast<const SceneStatusRXMessage*>(&m)) {
        out << " scene=" << st->scene() << " items=[";
        for (std::size_t i = 0; i < st->items().size(); ++i) {
            out << (i ? ", " : "") << itemText(st->items()[i]);
        }
        out << "]";
    } else if (const auto* n = dynamic_cast<const SceneNameRXMessage*>(&m)) {
        // An absent scene (FF FF in the frame) prints "none", and such a message also carries no
        // name.
        out << " scene=" << (n->scene() ? std::to_string(*n->scene()) : std::string("none"))
            << " name=" << quoted(n->name());
    } else if (const auto* led = dynamic_cast<const Brond1LedRXMessage*>(&m)) {
        // Every Brond1 LED report prints its mode. Only four subtypes add a value, so power and
        // all-off reports end after the mode.
        out << " mode=" << led->mode().text();
        if (const auto* sc = dynamic_cast<const Brond1LedScenesStateRXMessage*>(&m)) {
            out << " bits=" << sc->litSceneBits();
        } else if (const auto* zn = dynamic_cast<const Brond1LedZoneStateRXMessage*>(&m)) {
            out << " zone=" << zn->zoneValue();
        } else if (const auto* md = dynamic_cast<const Brond1LedModeStateRXMessage*>(&m)) {
            out << " led=" << md->ledState().text();
        } else if (const auto* sl = dynamic_cast<const Brond1LedSliderStateRXMessage*>(&m)) {
            out << " level=" << sl->sliderLevel();
        }
    }
    return out.str();
}

std::vector<std::string> describeAll(const std::vector<RXMessagePtr>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) {
        out.push_back(describe(*m));
    }
    return out;
}

// Expected texts for the ten items of kSceneStatus, in frame order. Reordered or dropped items
// would break the equality.
const std::vector<std::string> kSceneStatusItems{"zoneIndex 3",
                                                 "sceneState SceneState.paused",
                                                 "dimmerValue 65535",
                                                 "speedValue 6000",
                                                 "colourValue b1 g2 r3",
                                                 "blackoutState",
                                                 "saturationValue",
                                                 "hueValue",
                                                 "extraColourValue 2:32768",
                                                 "priorityValue 5"};

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += (i ? ", " : "") + items[i];
    }
    return out;
}

// ---- Datagrams: every layout ----------------------------------------------

struct LayoutCase {
    // Label added to each failure so the failing case in a list can be found.
    const char* name;
    Bytes datagram;
    std::string expected;
    // Bytes that must remain unread after the single decode. It defaults to 0, meaning the frame
    // is consumed exactly.
    std::size_t unreadAfter = 0;
};

// For each case, decodes one datagram and requires a message, the exact description, the exact
// unread count and no log line.
void expectLayouts(const std::vector<LayoutCase>& cases) {
    for (const auto& c : cases) {
        // A new capture per case keeps one case's log lines from counting against the next.
        LogCapture capture;
        auto buffer = ByteDataBuffer::fromBytes(c.datagram);
        const auto message = MessageDecoder::decode(buffer);
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(describe(*message), c.expected) << c.name;
        EXPECT_EQ(buffer.unreadCount(), c.unreadAfter) << c.name;
        // The streamed text is only evaluated when the check fails, so front() is only reached
        // when lines() is not empty.
        EXPECT_TRUE(capture.lines().empty()) << c.name << ": " << capture.lines().front();
    }
}

// Covers replies to discovery and login, including refused and unknown status codes.
TEST(MessageDecoderLayouts, DiscoveryAndLoginReplies) {
    expectLayouts({
        {"poll reply", pollReply("01"),
         "PollReplyRXMessage talvo11A name=[Stage] fw=291 serial=4294967294 port=2431"},
        {"brond 1 poll reply", kBrond1PollReply,
         "Brond1PollReplyRXMessage brondU1 name=[Brond one] password=[secret] fw=7 serial=4660"},
        {"master version", kMasterVersion, "MasterVersionRXMessage brond3A"},
        {"alive", kAlive, "TcpAliveRXMessage mero2A"},
        {"salt", kSalt,
         "TcpGetSaltRXMessage mero2A id=578437695752307201 status=ResponseStatus.noError "
         "salt=32"},
        {"salt refused",
         ascii("Mero__2A") + hex("47 00  FF FF FF FF FF FF FF FF  0A 00 00 00") + zeros(32),
         "TcpGetSaltRXMessage mero2A id=-1 status=ResponseStatus.systemPermissionDenied "
         "salt=32"},
        {"authenticate", ascii("Mero__2A") + hex("48 00  01 02 03 04 05 06 07 08  64 00 00 00"),
         "TcpAuthenticateRXMessage mero2A status=ResponseStatus.invalidLoginPassword"},
        {"authenticate, unknown status",
         ascii("Mero__2A") + hex("48 00  01 02 03 04 05 06 07 08  FF FF FF FF"),
         "TcpAuthenticateRXMessage mero2A status=ResponseStatus.unknownError"},
    });
}

TEST(MessageDecoderLayouts, SaltBytesAreKeptInOrder) {
    auto buffer = ByteDataBuffer::fromBytes(kSalt);
    const auto message = MessageDecoder::decode(buffer);
    const auto& salt = dynamic_cast<const TcpGetSaltRXMessage&>(*message).salt();
    EXPECT_EQ(toHex(salt),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
              "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
}

TEST(MessageDecoderLayouts, StatusReports) {
    expectLayouts({
        {"zone status", kZone,
         "ZoneStatusRXMessage brond3A zone=2 scene=5 state=SceneState.paused dimmer=1000 "
         "speed=500 colour=0x00123456 extra=1,65535,2,3"},
        {"zone status, unknown state",
         ascii("Talvo11A") + hex("25 00  00 00 00 00 00 00 00 00  FF FF 03 00 09 00 FF 00"
                                 "FF FF FF FF FF 0F  00 00 00 00 00 00 00 00"),
         "ZoneStatusRXMessage talvo11A zone=65535 scene=3 state=none dimmer=255 speed=65535 "
         "colour=0x0FFFFFFF extra=0,0,0,0"},
        {"scene status", kSceneStatus,
         "SceneStatusRXMessage talvo11A scene=7 items=[" + joined(kSceneStatusItems) + "]"},
        {"scene state from a non-Talvo-7 is a scene status",
         ascii("Talvo11A") + hex("6D 00  01 00 00 00 00 00 00 00  01 00 24 00 04 00 01  01 E8 03"),
         "SceneStatusRXMessage talvo11A scene=4 items=[dimmerValue 1000]"},
        {"talvo 7 stopped",
         ascii("Talvo_7B") + hex("6D 00  35 00 00 00 F4 01 FF FF 00 00 FF FF FF 0F"),
         "Talvo7SceneStatusRXMessage talvo7B zone=1 scene=3 play=Talvo7SceneState.stopped "
         "dimmer=500 speed=65535 colour=0x0FFFFFFF"},
        {"talvo 7 running",
         ascii("Talvo_7B") + hex("6D 00  00 AA AA 01 D0 07 E8 03 AA AA 56 34 12 00"),
         "Talvo7SceneStatusRXMessage talvo7B zone=0 scene=0 play=Talvo7SceneState.running "
         "dimmer=2000 speed=1000 colour=0x00123456"},
        {"brond 5 status", kBrond5,
         "Brond5StatusRXMessage brond5A lit=LedScene.ledScene3/LedSceneType.ledSceneNumber "
         "rgb=255,128,0"},
        {"brond 5 status, no lit scene", ascii("Brond_5A") + hex("23 00  00 00 00 05 01 02 03"),
         "Brond5StatusRXMessage brond5A lit=none rgb=1,2,3"},
    });
}

// Each Brond1 LED body is a 16-bit mode followed by a 16-bit value. Op codes 0x66 to 0x6B choose
// the report type, and an unmapped mode (5) or led state (7) reads as the unknown member.
TEST(MessageDecoderLayouts, Brond1LedReports) {
    expectLayouts({
        {"power", ascii("Brond_U1") + hex("66 00  01 00 08 00"),
         "Brond1LedPowerStateRXMessage brondU1 mode=Mode.mode1"},
        {"scenes", ascii("Brond_U1") + hex("67 00  00 00 04 00"),
         "Brond1LedScenesStateRXMessage brondU1 mode=Mode.mode0 bits=4"},
        {"zone", ascii("Brond_U1") + hex("68 00  02 00 02 00"),
         "Brond1LedZoneStateRXMessage brondU1 mode=Mode.mode2 zone=2"},
        {"mode", ascii("Brond_U1") + hex("69 00  00 00 02 00"),
         "Brond1LedModeStateRXMessage brondU1 mode=Mode.mode0 led=LedState.colorLedOn"},
        {"mode, unknown led", ascii("Brond_U1") + hex("69 00  00 00 07 00"),
         "Brond1LedModeStateRXMessage brondU1 mode=Mode.mode0 led=LedState.ledUnknown"},
        {"slider", ascii("Brond_U1") + hex("6A 00  00 00 7D 00"),
         "Brond1LedSliderStateRXMessage brondU1 mode=Mode.mode0 level=125"},
        {"all off, unknown mode", ascii("Brond_U1") + hex("6B 00  05 00 00 00"),
         "Brond1AllLedOffRXMessage brondU1 mode=Mode.modeUnknown"},
    });
}

// The cases fit zone = (code - 1) / 50 and scene = (code - 1) % 50 + 1 for codes from 1, with code
// 0 giving zone 0 and scene 0. For example, 50 gives zone 0 and scene 50, 51 gives zone 1 and
// scene 1, and 255 gives 254 / 50 = 5 and 254 % 50 + 1 = 5.
TEST(MessageDecoderLayouts, Talvo7SceneCodeSplitsIntoZoneAndScene) {
    struct Case {
        std::uint8_t code;
        int zone;
        int scene;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{50, 0, 50}, Case{51, 1, 1},
                          Case{53, 1, 3}, Case{255, 5, 5}}) {
        auto buffer =
            ByteDataBuffer::fromBytes(ascii("Talvo_7B") + hex("6D 00") + Bytes{c.code} + zeros(13));
        const auto message = MessageDecoder::decode(buffer);
        const auto& m = dynamic_cast<const Talvo7SceneStatusRXMessage&>(*message);
        EXPECT_EQ(m.zone(), c.zone) << int{c.code};
        EXPECT_EQ(m.scene(), c.scene) << int{c.code};
    }
}

// A single set bit n (1, 32) names scene n+1 by number, and 0 is ledNoScene. A run of low bits (3
// = two bits, 63 = six bits) names the scene equal to the bit count as a level. Values outside
// these patterns, such as 5 or 64, give nullopt.
TEST(MessageDecoderLayouts, Brond5LedByteIsASceneBitElseALevelMask) {
    using Lit = Brond5StatusRXMessage::LitScene;
    struct Case {
        std::uint8_t led;
        std::optional<Lit> expected;
    };
    const std::vector<Case> cases{
        {0, Lit{LedScene::ledNoScene, LedSceneType::ledSceneNumber}},
        {1, Lit{LedScene::ledScene1, LedSceneType::ledSceneNumber}},
        {32, Lit{LedScene::ledScene6, LedSceneType::ledSceneNumber}},
        {3, Lit{LedScene::ledScene2, LedSceneType::ledSceneLevel}},
        {63, Lit{LedScene::ledScene6, LedSceneType::ledSceneLevel}},
        {5, std::nullopt},
        {64, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto lit = Brond5StatusRXMessage::litSceneOf(c.led);
        ASSERT_EQ(lit.has_value(), c.expected.has_value()) << int{c.led};
        if (lit) {
            EXPECT_EQ(lit->first.text(), c.expected->first.text()) << int{c.led};
            EXPECT_EQ(lit->second.text(), c.expected->second.text()) << int{c.led};
        }
    }
}

// Block size depends on the identifier: Brond_3A and Talvo11A read a fixed 512 bytes, while
// Pommerix and Zelvane read exactly the length field. The flag pair 01 00 reads as not last, and a
// length of 64 00 00 00 is 100.
TEST(MessageDecoderFileData, BlockLengthDependsOnTheIdentifier) {
    const Bytes fileHeader = hex("20 00") + ascii("Show1/show_map.xml") + zeros(14);
    const Bytes flagsLength100 = hex("01 00 64 00 00 00");
    expectLayouts({
        {"brond 3 reads 512 whatever the length says",
         ascii("Brond_3A") + fileHeader + flagsLength100 + Bytes(512, 0x5A) + hex("01 02 03 04"),
         "FileDataRXMessage brond3A path=[Show1/show_map.xml] last=0 length=100 bytes=512", 4},
        {"talvo 11 reads 512",
         ascii("Talvo11A") + fileHeader + hex("00 00 00 02 00 00") + Bytes(512, 0x5A),
         "FileDataRXMessage talvo11A path=[Show1/show_map.xml] last=1 length=512 bytes=512"},
        {"pommerix reads exactly the length",
         ascii("Pommerix") + fileHeader + flagsLength100 + Bytes(100, 0x11) + hex("01 02 03 04"),
         "SizedFileDataRXMessage pommerix path=[Show1/show_map.xml] last=0 length=100 bytes=100",
         4},
        {"zelvane reads exactly the length",
         ascii("Zelvane_") + fileHeader + hex("00 00 00 00 00 00"),
         "SizedFileDataRXMessage zelvane path=[Show1/show_map.xml] last=1 length=0 bytes=0"},
    });
}

TEST(MessageDecoderFileData, DataBytesAreTheBlockAfterTheHeader) {
    auto buffer = ByteDataBuffer::fromBytes(kSizedFile);
    const auto message = MessageDecoder::decode(buffer);
    const auto& file = dynamic_cast<const FileDataRXMessage&>(*message);
    EXPECT_EQ(toHex(file.data()), "68 65 6C 6C 6F");
    EXPECT_TRUE(file.isLastBlock());
}

// Brond_3A always needs 512 data bytes, so 511 gives no message at all, with no partial data and
// no log line.
TEST(MessageDecoderFileData, ShortBlockIsIncompleteNotPartlyFilled) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(ascii("Brond_3A") + hex("20 00") + zeros(32) +
                                            hex("01 00 64 00 00 00") + Bytes(511, 0x5A));
    EXPECT_FALSE(MessageDecoder::decode(buffer));
    EXPECT_TRUE(capture.lines().empty());
}

// ---- uiStatusV2: the layout follows from the byte count --------------------

TEST(MessageDecoderUiStatus, FullLayout) {
    expectLayouts({
        {"56 bytes", uiStatusFull("00 00", "03 10 AA 01"),
         "UiStatusV2RXMessage brond3A display=0 text1=[Scene 12] zone=2 text2=[Dimmer 80%] "
         "screen=ScreenCode.dimmer led=LedStatus.on state=SceneState.paused"},
        {"unknown screen and state, led bit clear", uiStatusFull("05 00", "20 EF AA 07"),
         "UiStatusV2RXMessage brond3A display=5 text1=[Scene 12] zone=2 text2=[Dimmer 80%] "
         "screen=none led=LedStatus.off state=none"},
    });
}

// Body sizes of 37 and 40 make the decoder pick the 27- and 30-byte layouts, leaving 10 bytes
// unread each time. The same op code from Brond_5A is always the seven-byte Brond5 layout, so 30
// of 37 bytes remain.
TEST(MessageDecoderUiStatus, ShorterLayoutsByByteCount) {
    const Bytes header = ascii("Brond_3A") + hex("23 00");
    expectLayouts({
        {"37 bytes give the 27-byte layout", header + zeros(37),
         "UiStatusV2MinimalRXMessage brond3A", 10},
        {"40 bytes give the 30-byte layout", header + zeros(40), "UiStatusV2ShortRXMessage brond3A",
         10},
        {"brond 5 always has its own layout", ascii("Brond_5A") + hex("23 00") + zeros(37),
         "Brond5StatusRXMessage brond5A lit=LedScene.ledNoScene/LedSceneType.ledSceneNumber "
         "rgb=0,0,0",
         30},
    });
}

// 41 bytes is neither 37 nor 40 and is shorter than the 56-byte full layout, so no message
// results.
TEST(MessageDecoderUiStatus, OtherCountsNeedTheFullLayout) {
    auto buffer = ByteDataBuffer::fromBytes(ascii("Brond_3A") + hex("23 00") + zeros(41));
    EXPECT_FALSE(MessageDecoder::decode(buffer));
}

// In a stream, an identifier found right after 27 or 30 body bytes marks where the shorter layout
// ends. Each case must leave nothing unread, which shows the following frame was decoded too.
TEST(MessageDecoderUiStatus, ShorterLayoutsByTheNextIdentifier) {
    const Bytes header = ascii("Brond_3A") + hex("23 00");
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"an identifier after 27 bytes",
         header + zeros(27) + kMasterVersion,
         {"UiStatusV2MinimalRXMessage brond3A", "MasterVersionRXMessage brond3A"}},
        {"an identifier after 30 bytes",
         header + zeros(30) + kMasterVersion,
         {"UiStatusV2ShortRXMessage brond3A", "MasterVersionRXMessage brond3A"}},
        {"56 bytes then a frame",
         uiStatusFull("00 00", "03 10 AA 01") + kMasterVersion,
         {"UiStatusV2RXMessage brond3A display=0 text1=[Scene 12] zone=2 text2=[Dimmer 80%] "
          "screen=ScreenCode.dimmer led=LedStatus.on state=SceneState.paused",
          "MasterVersionRXMessage brond3A"}},
    };
    for (const auto& c : cases) {
        ByteDataBuffer buffer;
        buffer.appendAll(c.stream);
        EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)), c.expected) << c.name;
        EXPECT_EQ(buffer.unreadCount(), 0U) << c.name;
    }
}

// ---- Scene status items ----------------------------------------------------

TEST(MessageDecoderSceneStatus, UnknownKindIsLoggedAndTheNextByteIsTheNextKind) {
    // Kind 0x0C is not a known kind. It is logged as a dev record with id 12 and takes no value
    // byte, so 01 E8 03 that follows is read as dimmer 1000. The count of 3 includes the unknown
    // kind.
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(
        ascii("Talvo11A") + hex("0B 01  00 00 00 00 00 00 00 00  01 00 24 00 07 00 03") +
        hex("0C  01 E8 03  09 02 00"));
    const auto message = MessageDecoder::decode(buffer);
    ASSERT_TRUE(message);
    EXPECT_EQ(describe(*message),
              "SceneStatusRXMessage talvo11A scene=7 items=[dimmerValue 1000, zoneIndex 2]");
    // Dev records are separate from lines(), which must stay empty here.
    const auto records = capture.devRecords();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].source, "SceneStatusRXMessage");
    EXPECT_EQ(records[0].message, "Invalid status id: 12");
    EXPECT_TRUE(capture.lines().empty());
}

// Kind 0 with value 09, and kind 4 (blackout) with value 02, are both logged as invalid items.
// Each one's value byte is still consumed, so 02 70 17 decodes as speed 6000. The invalid items
// still count toward the three.
TEST(MessageDecoderSceneStatus, InvalidItemsAreLeftOutAfterTheirValueByte) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(
        ascii("Talvo11A") + hex("0B 01  00 00 00 00 00 00 00 00  01 00 24 00 07 00 03") +
        hex("00 09  04 02  02 70 17"));
    const auto message = MessageDecoder::decode(buffer);
    ASSERT_TRUE(message);
    EXPECT_EQ(describe(*message), "SceneStatusRXMessage talvo11A scene=7 items=[speedValue 6000]");
    const auto records = capture.devRecords();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].message, "Invalid status item: 0");
    EXPECT_EQ(records[1].message, "Invalid status item: 4");
    EXPECT_EQ(records[1].source, "SceneStatusRXMessage");
}

// The count says two items but only one follows. The decode yields nothing and logs nothing, the
// same as any truncated frame.
TEST(MessageDecoderSceneStatus, MissingItemMakesNoMessage) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(
        ascii("Talvo11A") + hex("0B 01  00 00 00 00 00 00 00 00  01 00 24 00 07 00 02  01 E8 03"));
    EXPECT_FALSE(MessageDecoder::decode(buffer));
    EXPECT_TRUE(capture.lines().empty());
}

// ---- Scene names -----------------------------------------------------------

TEST(MessageDecoderSceneNames, RepeatedHeadersBeforeTheNameAreSkipped) {
    // Same header as kNameHeader except for scene 04 00, so it is not an exact copy.
    const Bytes otherScene =
        ascii("Talvo11B") + hex("17 01  01 00 00 00 00 00 00 00  00 00  00 00  04 00  08 00");
    expectLayouts({
        {"plain", kSceneName, "SceneNameRXMessage talvo11B scene=3 name=[Intro]"},
        {"two copies", kNameHeader + kNameHeader + kNameHeader + ascii("Intro") + zeros(3),
         "SceneNameRXMessage talvo11B scene=3 name=[Intro]"},
        {"only an exact copy is skipped", kNameHeader + otherScene + ascii("Intro") + zeros(3),
         "SceneNameRXMessage talvo11B scene=3 name=[Talvo11B]", 26},
        {"no scene reads no text",
         ascii("Talvo11B") + hex("17 01  01 00 00 00 00 00 00 00  00 00  00 00  FF FF  08 00") +
             ascii("Intro") + zeros(3),
         "SceneNameRXMessage talvo11B scene=none name=none", 8},
        {"name is plain data", kNameHeader + ascii("<b>%s\n") + zeros(2),
         "SceneNameRXMessage talvo11B scene=3 name=[<b>%s\n]"},
    });
}

// ---- Datagram edge cases and log lines ------------------------------------

TEST(MessageDecoderDatagram, PollIsIgnoredSilently) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(kPoll);
    EXPECT_FALSE(MessageDecoder::decode(buffer));
    EXPECT_TRUE(capture.lines().empty());
}

// The three leading bytes are not part of any identifier and are passed over before the Mero__2A
// frame is found.
TEST(MessageDecoderDatagram, JunkBeforeTheIdentifierIsSkipped) {
    auto buffer = ByteDataBuffer::fromBytes(hex("01 02 03") + kAlive);
    const auto message = MessageDecoder::decode(buffer);
    ASSERT_TRUE(message);
    EXPECT_EQ(describe(*message), "TcpAliveRXMessage mero2A");
    EXPECT_EQ(buffer.unreadCount(), 0U);
}

// The origin pairs the receiving interface (first address) with the sender (second). Only poll
// replies report the interface, so a zone status has the sender but no interface.
TEST(MessageDecoderDatagram, SenderAndInterfaceTravelWithTheMessage) {
    const MessageOrigin origin{Ipv4Address(192, 168, 1, 2), Ipv4Address(192, 168, 1, 20)};
    auto reply = ByteDataBuffer::fromBytes(pollReply("00"));
    const auto poll = MessageDecoder::decode(reply, origin);
    ASSERT_TRUE(poll);
    EXPECT_TRUE(poll->isPollReply());
    EXPECT_EQ(poll->receivingInterface(), Ipv4Address(192, 168, 1, 2));
    EXPECT_EQ(poll->senderAddress(), Ipv4Address(192, 168, 1, 20));
    EXPECT_EQ(poll->text(),
              "PollReplyRXMessage(DeviceIdentifier.talvo11A, from 192.168.1.20, via 192.168.1.2)");

    auto brond = ByteDataBuffer::fromBytes(kBrond1PollReply);
    const auto brondReply = MessageDecoder::decode(brond, origin);
    EXPECT_TRUE(brondReply->isPollReply());
    // text() for a Brond1 poll reply must not include the device password read from the frame.
    EXPECT_EQ(brondReply->text(),
              "Brond1PollReplyRXMessage(DeviceIdentifier.brondU1, from 192.168.1.20, via "
              "192.168.1.2)")
        << "never the device password";

    auto zone = ByteDataBuffer::fromBytes(kZone);
    const auto status = MessageDecoder::decode(zone, origin);
    EXPECT_FALSE(status->isPollReply());
    EXPECT_EQ(status->senderAddress(), Ipv4Address(192, 168, 1, 20));
    EXPECT_FALSE(status->receivingInterface().has_value());
    EXPECT_EQ(status->text(), "ZoneStatusRXMessage(DeviceIdentifier.brond3A, from 192.168.1.20)");
}

TEST(MessageDecoderDatagram, UnknownIdentifierIsLogged) {
    LogCapture capture;
    // A 12-character string that does not begin with a known identifier is logged as an unknown
    // identifier, with "null" in the line.
    auto buffer = ByteDataBuffer::fromBytes(ascii("NOT_A_DEVICE") + hex("25 00 00 00"));
    EXPECT_FALSE(MessageDecoder::decode(buffer));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"E MessageDecoder : Unknown device identifier: null "}));
}

TEST(MessageDecoderDatagram, ShortDatagramIsNoMessageWithoutALine) {
    LogCapture capture;
    // Cuts inside the identifier (7), inside the op code (9), right after the header (10) and one
    // byte short of the body all give no message and no log line.
    for (std::size_t cut : {std::size_t{7}, std::size_t{9}, std::size_t{10}, kZone.size() - 1}) {
        auto buffer = ByteDataBuffer::fromBytes(
            Bytes(kZone.begin(), kZone.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(MessageDecoder::decode(buffer)) << cut;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(MessageDecoderDatagram, SendOnlyOpCodesGiveNoMessage) {
    struct Case {
        const char* code;
        const char* opName;
    };
    // Each code is a known op code that has no received-message layout for Brond_3A. Decoding logs
    // that no matching message exists and then that the data could not be parsed, and returns
    // nothing.
    for (const Case& c : {Case{"06 00", "brondQuickSceneTrigger"}, Case{"1F 00", "readFile"},
                          Case{"3C 00", "quit"}, Case{"65 00", "brond1TouchButton"},
                          Case{"6C 00", "brond1LedStates"}, Case{"6E 00", "talvo7SceneStatus"},
                          Case{"0A 01", "sceneTrigger"}, Case{"28 01", "showStatus"}}) {
        LogCapture capture;
        auto buffer = ByteDataBuffer::fromBytes(ascii("Brond_3A") + hex(c.code) + zeros(4));
        EXPECT_FALSE(MessageDecoder::decode(buffer)) << c.opName;
        const std::string pair = std::string("DeviceIdentifier.brond3A / OpCode.") + c.opName;
        EXPECT_EQ(capture.lines(),
                  (std::vector<std::string>{
                      "E MessageDecoder : Could not find matching message for " + pair + " ",
                      "E MessageDecoder : Could not parse message data: " + pair + " "}));
    }
}

// Op code F4 01 = 500 is not a known op code, so decode logs it and then throws
// UnknownOpCodeException. A second line joins the exception text with the parse failure.
TEST(MessageDecoderDatagram, UnknownOpCodeIsLoggedAndThrown) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(ascii("Talvo11A") + hex("F4 01 00 00"));
    try {
        MessageDecoder::decode(buffer);
        ADD_FAILURE() << "no exception";
    } catch (const UnknownOpCodeException& e) {
        EXPECT_EQ(e.textForm(), "UnknownOpCodeException: Unknown op code: 500");
    }
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "E MessageDecoder : Unknown op code: 500 ",
                  "E MessageDecoder : UnknownOpCodeException: Unknown op code: 500 : Unable to "
                  "parse message data "}));
}

// Device state 7 is out of range, so decode throws after logging a single combined line.
TEST(MessageDecoderDatagram, InvalidDeviceStateIsLoggedAndThrown) {
    LogCapture capture;
    auto buffer = ByteDataBuffer::fromBytes(pollReply("07"));
    try {
        MessageDecoder::decode(buffer);
        ADD_FAILURE() << "no exception";
    } catch (const InvalidDeviceStateException& e) {
        EXPECT_EQ(e.textForm(), "InvalidDeviceStateException: Invalid device state value: 7");
    }
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "E MessageDecoder : InvalidDeviceStateException: Invalid device state value: 7 "
                  ": Unable to parse message data "}));
}

// ---- TCP stream ------------------------------------------------------------

TEST(MessageDecoderStream, IncompleteFrameStaysUntilTheRestArrives) {
    // After decodeAll, the 15 bytes of the split frame stay unread, and the read position must not
    // be left saved.
    ByteDataBuffer buffer(2048);
    buffer.appendAll(kZone + Bytes(kZone.begin(), kZone.begin() + 15));
    EXPECT_EQ(MessageDecoder::decodeAll(buffer).size(), 1U);
    EXPECT_EQ(buffer.unreadCount(), 15U);
    EXPECT_FALSE(buffer.isSaved());

    // Appending the rest completes the frame, and the next pass decodes it from the start of the
    // unread bytes.
    buffer.appendAll(Bytes(kZone.begin() + 15, kZone.end()));
    const auto rest = MessageDecoder::decodeAll(buffer);
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0]->className(), "ZoneStatusRXMessage");
    EXPECT_EQ(buffer.unreadCount(), 0U);
}

// Eight identifier bytes with no op code are kept for later data. The identifier check still logs
// once during the pass.
TEST(MessageDecoderStream, LoneIdentifierStaysAndIsLoggedOnce) {
    LogCapture capture;
    ByteDataBuffer buffer;
    buffer.appendAll(ascii("Brond_3A"));
    EXPECT_TRUE(MessageDecoder::decodeAll(buffer).empty());
    EXPECT_EQ(buffer.unreadCount(), 8U);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"E MessageDecoder : Unknown device identifier: null "}));
}

// The unknown op code stops the pass after the first alive message. Its 10-byte header is dropped,
// leaving AA BB and the second alive frame. The next pass skips AA BB as junk and decodes that
// frame.
TEST(MessageDecoderStream, UnknownOpCodeEndsThePassAfterDroppingItsHeader) {
    LogCapture capture;
    ByteDataBuffer buffer;
    buffer.appendAll(kAlive + ascii("Talvo11A") + hex("F4 01  AA BB") + kAlive);
    EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)),
              (std::vector<std::string>{"TcpAliveRXMessage mero2A"}));
    EXPECT_EQ(toHex(Bytes(buffer.unreadBytes().begin(), buffer.unreadBytes().begin() + 2)),
              "AA BB");
    EXPECT_EQ(buffer.unreadCount(), 2 + kAlive.size());
    EXPECT_FALSE(buffer.isSaved());
    EXPECT_TRUE(capture.contains("E MessageDecoder : Unknown op code: 500 "));

    EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)),
              (std::vector<std::string>{"TcpAliveRXMessage mero2A"}));
    EXPECT_EQ(buffer.unreadCount(), 0U);
}

// A whole frame that decodes to nothing must not stay at the front and block
// every later message.
TEST(MessageDecoderStream, FramesWithoutMessageAreDroppedAndDecodingGoesOn) {
    LogCapture capture;
    ByteDataBuffer buffer;
    // The poll, a send-only touch button and a send-only showStatus frame are each consumed
    // without a message. The alive frame after them still decodes, and the first 12 bytes of kZone
    // wait for the rest.
    buffer.appendAll(kPoll + kButton + ascii("Talvo11A") + hex("28 01 00 00") + kAlive +
                     Bytes(kZone.begin(), kZone.begin() + 12));
    EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)),
              (std::vector<std::string>{"TcpAliveRXMessage mero2A"}));
    EXPECT_EQ(buffer.unreadCount(), 12U) << "the incomplete frame still waits";
    EXPECT_TRUE(
        capture.contains("Could not find matching message for DeviceIdentifier.brond3A / "
                         "OpCode.brond1TouchButton"));
    EXPECT_TRUE(
        capture.contains("Could not find matching message for DeviceIdentifier.talvo11A / "
                         "OpCode.showStatus"));

    buffer.appendAll(Bytes(kZone.begin() + 12, kZone.end()));
    EXPECT_EQ(MessageDecoder::decodeAll(buffer).size(), 1U);
}

// An error must not leave the position saved, or every later decode and clear
// of the buffer throws.
TEST(MessageDecoderStream, ErrorDropsTheFailingFrameAndTheBufferStaysUsable) {
    LogCapture capture;
    ByteDataBuffer buffer;
    // The throw comes from the device state byte. The seven bytes after it (five AA and the port)
    // plus the alive frame stay unread.
    buffer.appendAll(pollReply("07") + kAlive);
    EXPECT_THROW(MessageDecoder::decodeAll(buffer), InvalidDeviceStateException);
    EXPECT_FALSE(buffer.isSaved());
    EXPECT_EQ(buffer.unreadCount(), 7 + kAlive.size()) << "read up to the bad byte";

    EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)),
              (std::vector<std::string>{"TcpAliveRXMessage mero2A"}));
    // Appending and clearing after the error must not throw, which shows no saved position was
    // left behind.
    buffer.appendAll(hex("01 02"));
    buffer.clear();
}

// Bytes without any identifier must not pile up for ever.
TEST(MessageDecoderStream, WithoutIdentifierOnlyTheLastEightBytesAreKept) {
    LogCapture capture;
    ByteDataBuffer buffer;
    // 64 bytes of which no stretch matches an identifier. Each pass keeps only the last eight
    // bytes, so repeated appends never grow the buffer past eight.
    const Bytes junk = ascii("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqr");
    for (int i = 0; i < 20; ++i) {
        buffer.appendAll(junk);
        EXPECT_TRUE(MessageDecoder::decodeAll(buffer).empty());
        EXPECT_EQ(buffer.unreadCount(), 8U);
    }
    EXPECT_EQ(toHex(Bytes(buffer.unreadBytes().begin(), buffer.unreadBytes().end())),
              toHex(ascii("klmnopqr")));

    // The kept bytes may begin an identifier.
    buffer.appendAll(ascii("xyzMero_"));
    EXPECT_TRUE(MessageDecoder::decodeAll(buffer).empty());
    EXPECT_EQ(buffer.unreadCount(), 8U);
    buffer.appendAll(Bytes(kAlive.begin() + 5, kAlive.end()));
    EXPECT_EQ(describeAll(MessageDecoder::decodeAll(buffer)),
              (std::vector<std::string>{"TcpAliveRXMessage mero2A"}));
    EXPECT_EQ(buffer.unreadCount(), 0U);
}

// A frame may arrive split at any byte: every chunk size gives the same messages.
TEST(MessageDecoderStream, ChunkingNeverChangesTheMessages) {
    LogCapture capture;
    // The "xyz" junk and the message-less kPoll sit between real frames, so each chunk size also
    // exercises skipping and dropping.
    const Bytes stream = kAlive + kPoll + kZone + kSceneStatus + ascii("xyz") + kSceneName +
                         kSizedFile + kSalt + kBrond5;
    const std::vector<std::string> expected{
        "TcpAliveRXMessage mero2A",
        "ZoneStatusRXMessage brond3A zone=2 scene=5 state=SceneState.paused dimmer=1000 "
        "speed=500 colour=0x00123456 extra=1,65535,2,3",
        "SceneStatusRXMessage talvo11A scene=7 items=[" + joined(kSceneStatusItems) + "]",
        "SceneNameRXMessage talvo11B scene=3 name=[Intro]",
        "SizedFileDataRXMessage pommerix path=[Show1/show_map.xml] last=1 length=5 bytes=5",
        "TcpGetSaltRXMessage mero2A id=578437695752307201 status=ResponseStatus.noError salt=32",
        "Brond5StatusRXMessage brond5A lit=LedScene.ledScene3/LedSceneType.ledSceneNumber "
        "rgb=255,128,0",
    };

    ByteDataBuffer whole(2048);
    whole.appendAll(stream);
    ASSERT_EQ(describeAll(MessageDecoder::decodeAll(whole)), expected);
    EXPECT_EQ(whole.unreadCount(), 0U);

    // Every size from 1 byte to the whole stream is tried. Each chunk is decoded at once, and no
    // pass may leave the position saved.
    for (std::size_t size = 1; size <= stream.size(); ++size) {
        ByteDataBuffer buffer;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < stream.size(); at += size) {
            const std::size_t n = std::min(size, stream.size() - at);
            // n is the smaller of the chunk size and the bytes left, so the final chunk may be
            // shorter than size.
            buffer.append(std::span(stream).subspan(at), static_cast<std::ptrdiff_t>(n));
            for (const auto& m : MessageDecoder::decodeAll(buffer)) {
                got.push_back(describe(*m));
            }
            ASSERT_FALSE(buffer.isSaved());
        }
        ASSERT_EQ(got, expected) << "chunk size " << size;
        EXPECT_EQ(buffer.unreadCount(), 0U) << "chunk size " << size;
    }
}

}  // namespace
}  // namespace qr
