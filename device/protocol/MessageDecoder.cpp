/*
 * Turns raw protocol bytes into received-message objects. A frame is an 8-byte identifier text, a
 * 2-byte little-endian op code and a body whose layout depends on both. decodeFrame finds the
 * identifier, reads the op code, checks a minimum body length and hands the buffer to decodeBody,
 * which picks one reader per op code. Readers pull fields in order, so a shortfall surfaces as
 * NotEnoughDataException and counts as an incomplete frame. decodeAll wraps each frame in save,
 * commit and rollback so a frame cut short is retried whole once more bytes arrive.
 */
#include "device/protocol/MessageDecoder.hpp"

#include <array>
#include <cstring>

#include "device/log/DevLog.hpp"
#include "device/protocol/ProtocolValues.hpp"

namespace qr {
namespace {

constexpr std::string_view tag = "MessageDecoder";
constexpr std::size_t identifierLength = DeviceIdentifier::textLength;
// The identifier and the 2-byte op code that precede every body: 10 bytes.
constexpr std::size_t headerLength = identifierLength + 2;

// How one decode attempt ended; decodeAll needs to tell "wait for more bytes"
// apart from "a whole frame was read but gave nothing".
enum class Outcome { message, incomplete, noIdentifier, frameWithoutMessage };

// Copies rather than casts so the bytes need no alignment; table words and scanned words are
// loaded the same way, so host byte order does not affect the comparison.
std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The identifier texts as 8-byte words, plus which bytes can open one, so that
// the scan over junk costs one table look-up per position.
struct IdentifierTable {
    std::array<std::uint64_t, DeviceIdentifier::count()> words{};
    std::array<bool, 256> canStart{};

    IdentifierTable() {
        for (const DeviceIdentifier& id : DeviceIdentifier::values()) {
            const std::string_view text = id.wireText();
            words[static_cast<std::size_t>(id.ordinal())] =
                load8(reinterpret_cast<const std::uint8_t*>(text.data()));
            canStart[static_cast<unsigned char>(text[0])] = true;
        }
    }

    // Needs 8 readable bytes at p. A first byte that opens no identifier is rejected with one
    // look-up; otherwise the word is compared with each identifier word.
    std::optional<DeviceIdentifier> at(const std::uint8_t* p) const {
        if (!canStart[*p]) {
            return std::nullopt;
        }
        const std::uint64_t word = load8(p);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == word) {
                return DeviceIdentifier(static_cast<DeviceIdentifier::Value>(i));
            }
        }
        return std::nullopt;
    }
};

const IdentifierTable& identifiers() {
    static const IdentifierTable table;
    return table;
}

// Op code by number, first match in declaration order (101 is
// brond1TouchButton). Codes beyond the table take the slow path.
struct OpCodeTable {
    static constexpr std::size_t size = 512;
    std::array<std::int8_t, size> ordinals{};

    OpCodeTable() {
        ordinals.fill(-1);
        for (const OpCode& op : OpCode::values()) {
            // -1 marks a number with no op code; op codes numbered 512 or more are left to
            // OpCode::fromCode.
            if (op.code() < size && ordinals[op.code()] < 0) {
                ordinals[op.code()] = static_cast<std::int8_t>(op.ordinal());
            }
        }
    }

    std::optional<OpCode> find(std::uint64_t code) const {
        if (code >= size) {
            return OpCode::fromCode(static_cast<long long>(code));
        }
        if (ordinals[code] < 0) {
            return std::nullopt;
        }
        return OpCode(static_cast<OpCode::Value>(ordinals[code]));
    }
};

const OpCodeTable& opCodes() {
    static const OpCodeTable table;
    return table;
}

std::uint8_t u8(ByteDataBuffer& b) {
    return static_cast<std::uint8_t>(b.readUint(1));
}
std::uint16_t u16(ByteDataBuffer& b) {
    return static_cast<std::uint16_t>(b.readUint(2));
}
std::uint32_t u32(ByteDataBuffer& b) {
    return static_cast<std::uint32_t>(b.readUint(4));
}

// EnumClass::firstWithNumber through a table for the one-byte numbers, as the
// status fields are looked up for every frame.
template <typename E>
std::optional<E> byNumber(std::uint64_t value) {
    // Built once per enum type on the first call, mapping numbers 0 to 255 to ordinals with the
    // first declared value winning; larger values go to firstWithNumber itself.
    static const auto table = [] {
        std::array<std::int8_t, 256> out{};
        out.fill(-1);
        for (const E& e : E::values()) {
            const int number = e.number();
            if (number >= 0 && number < 256 && out[static_cast<std::size_t>(number)] < 0) {
                out[static_cast<std::size_t>(number)] = static_cast<std::int8_t>(e.ordinal());
            }
        }
        return out;
    }();
    if (value >= table.size()) {
        return E::firstWithNumber(static_cast<long long>(value));
    }
    const std::int8_t ordinal = table[value];
    if (ordinal < 0) {
        return std::nullopt;
    }
    return E(static_cast<typename E::Value>(ordinal));
}

// True only when 8 whole bytes at that offset spell a known identifier; a shorter span near the
// end counts as none.
bool identifierAtOffset(const ByteDataBuffer& b, std::ptrdiff_t offset) {
    const auto peeked = b.peekIdentifier(offset);
    return peeked && peeked->size() == identifierLength && identifiers().at(peeked->data());
}

RXMessagePtr readPollReply(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // Body layout: name 10, skip 10, firmware 2 at offset 20, skip 4, serial 4 at 26, skip 10,
    // state byte at 40, skip 5, TCP port 2 at 46, 48 bytes in all; minimumBody's 41 stops at the
    // state byte.
    PollReplyRXMessage::Fields f;
    f.name = b.readString(10);
    b.skip(10);
    f.firmwareVersion = u16(b);
    b.skip(4);
    f.serial = u32(b);
    b.skip(10);
    const std::uint8_t state = u8(b);
    // The state is only checked, not kept; an unknown value throws InvalidDeviceStateException,
    // which decodeFrame logs and rethrows rather than treating as missing bytes.
    if (!DeviceState::fromValue(state)) {
        throw InvalidDeviceStateException("Invalid device state value: " + std::to_string(state));
    }
    b.skip(5);
    f.tcpPort = u16(b);
    return std::make_shared<const PollReplyRXMessage>(id, std::move(f), origin.senderAddress,
                                                      origin.receivingInterface);
}

RXMessagePtr readBrond1PollReply(DeviceIdentifier id, ByteDataBuffer& b,
                                 const MessageOrigin& origin) {
    // 10 + 10 + 1 + 1 + 2 = 24 body bytes, the minimumBody for this op code.
    Brond1PollReplyRXMessage::Fields f;
    f.name = b.readString(10);
    f.devicePassword = b.readString(10);
    b.skip(1);
    f.firmwareVersion = u8(b);
    f.serial = u16(b);
    return std::make_shared<const Brond1PollReplyRXMessage>(id, std::move(f), origin.senderAddress,
                                                            origin.receivingInterface);
}

RXMessagePtr readFileData(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    FileDataRXMessage::Fields f;
    f.path = b.readString(32);
    f.isLastBlock = u8(b) == 0;
    b.skip(1);
    f.dataLength = u16(b);
    b.skip(2);
    // After the 38-byte header, sized identifiers carry exactly dataLength bytes; the others carry
    // blockLength bytes whatever dataLength says.
    if (id.hasSizedFileData()) {
        f.data = b.take(f.dataLength);
        return std::make_shared<const SizedFileDataRXMessage>(id, std::move(f),
                                                              origin.senderAddress);
    }
    f.data = b.take(static_cast<std::ptrdiff_t>(FileDataRXMessage::blockLength));
    return std::make_shared<const FileDataRXMessage>(id, std::move(f), origin.senderAddress);
}

RXMessagePtr readBrond5Status(ByteDataBuffer& b, const MessageOrigin& origin) {
    // Brond5A has its own 7-byte layout under uiStatusV2: 2 skipped, authentication, scene, red,
    // green, blue.
    b.skip(2);
    u8(b);  // authentication status: not used
    Brond5StatusRXMessage::Fields f;
    f.litScene = Brond5StatusRXMessage::litSceneOf(u8(b));
    f.red = u8(b);
    f.green = u8(b);
    f.blue = u8(b);
    return std::make_shared<const Brond5StatusRXMessage>(f, origin.senderAddress);
}

RXMessagePtr readUiStatusMinimal(DeviceIdentifier id, ByteDataBuffer& b,
                                 const MessageOrigin& origin) {
    u8(b);
    u16(b);
    b.readString(11);
    u8(b);
    b.readString(12);
    return std::make_shared<const UiStatusV2MinimalRXMessage>(id, origin.senderAddress);
}

RXMessagePtr readUiStatusShort(DeviceIdentifier id, ByteDataBuffer& b,
                               const MessageOrigin& origin) {
    u8(b);
    u16(b);
    b.readString(12);
    u8(b);
    b.readString(12);
    u16(b);
    return std::make_shared<const UiStatusV2ShortRXMessage>(id, origin.senderAddress);
}

RXMessagePtr readUiStatusFull(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // The full layout is 56 bytes: texts and numbers end at offset 28, the screen code sits at 40,
    // the LED byte at 41, the scene state at 43 and the authentication byte at 55.
    UiStatusV2RXMessage::Fields f;
    b.skip(1);
    f.displayNumber = u16(b);
    f.firstDisplayText = b.readString(12);
    f.zoneNumber = u8(b);
    f.secondDisplayText = b.readString(12);
    b.skip(2);
    b.skip(3);
    b.skip(2);
    b.skip(5);
    f.screenCode = byNumber<ScreenCode>(u8(b));
    // Only bit 0x10 of the LED byte counts: 0x13 gives on, 0x03 gives off.
    f.ledStatus = (u8(b) & 0x10U) != 0 ? LedStatus::on : LedStatus::off;
    b.skip(1);
    f.sceneState = byNumber<SceneState>(u8(b));
    b.skip(2);
    b.skip(2);
    b.skip(1);
    b.skip(2);
    b.skip(1);
    b.skip(2);
    b.skip(1);
    u8(b);  // authentication status: not used
    return std::make_shared<const UiStatusV2RXMessage>(id, std::move(f), origin.senderAddress);
}

// Older firmware sends shorter layouts under the same op code and nothing says
// which; the byte count of a datagram, or the next frame's identifier right
// after a shorter layout, tells them apart.
RXMessagePtr readUiStatus(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    if (id == DeviceIdentifier::brond5A) {
        return readBrond5Status(b, origin);
    }
    // The unread count after the op code is tested first, then a known identifier right after 27
    // or 30 body bytes. Example: 90 unread bytes with an identifier at offset 30 read as the short
    // layout, leaving the next frame untouched; with no match the full 56-byte layout is read.
    const std::size_t n = b.unreadCount();
    if (n == 37 || identifierAtOffset(b, 27)) {
        return readUiStatusMinimal(id, b, origin);
    }
    if (n == 40 || identifierAtOffset(b, 30)) {
        return readUiStatusShort(id, b, origin);
    }
    return readUiStatusFull(id, b, origin);
}

RXMessagePtr readZoneStatus(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // The fixed fields take 22 bytes, then each entry of extraValues takes 2; minimumBody asks for
    // 30.
    b.skip(8);  // message id
    ZoneStatusRXMessage::Fields f;
    f.zone = u16(b);
    f.scene = u16(b);
    f.sceneState = byNumber<SceneState>(u16(b));
    f.dimmer = u16(b);
    f.speed = u16(b);
    f.colour = u32(b);
    for (auto& value : f.extraValues) {
        value = u16(b);
    }
    return std::make_shared<const ZoneStatusRXMessage>(id, f, origin.senderAddress);
}

RXMessagePtr readTcpGetSalt(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // The message id is kept here, unlike the other TCP replies: 8 + 4 + 32 = 44 bytes with the
    // salt.
    const auto messageId = static_cast<std::int64_t>(b.readUint(8));
    const auto status = ResponseStatus::fromValue(static_cast<long long>(u32(b)));
    Bytes salt = b.take(32);
    return std::make_shared<const TcpGetSaltRXMessage>(id, messageId, status, std::move(salt),
                                                       origin.senderAddress);
}

RXMessagePtr readTcpAuthenticate(DeviceIdentifier id, ByteDataBuffer& b,
                                 const MessageOrigin& origin) {
    b.skip(8);  // message id
    const auto status = ResponseStatus::fromValue(static_cast<long long>(u32(b)));
    return std::make_shared<const TcpAuthenticateRXMessage>(id, status, origin.senderAddress);
}

RXMessagePtr readBrond1Led(DeviceIdentifier id, OpCode op, ByteDataBuffer& b,
                           const MessageOrigin& origin) {
    // Every LED reply is a 2-byte mode and a 2-byte value; the power-state and all-off messages
    // ignore the value, and the default branch serves brond1AllLedOff, the only other op code
    // decodeBody sends here.
    const Mode mode = Mode::fromValue(u16(b));
    const std::uint16_t value = u16(b);
    const auto& sender = origin.senderAddress;
    switch (op) {
        case OpCode::brond1LedPowerState:
            return std::make_shared<const Brond1LedPowerStateRXMessage>(id, mode, sender);
        case OpCode::brond1LedScenesState:
            return std::make_shared<const Brond1LedScenesStateRXMessage>(id, mode, value, sender);
        case OpCode::brond1LedZoneState:
            return std::make_shared<const Brond1LedZoneStateRXMessage>(id, mode, value, sender);
        case OpCode::brond1LedModeState:
            return std::make_shared<const Brond1LedModeStateRXMessage>(
                id, mode, LedState::fromValue(value), sender);
        case OpCode::brond1LedSliderState:
            return std::make_shared<const Brond1LedSliderStateRXMessage>(id, mode, value, sender);
        default:
            return std::make_shared<const Brond1AllLedOffRXMessage>(id, mode, sender);
    }
}

RXMessagePtr readTalvo7SceneStatus(ByteDataBuffer& b, const MessageOrigin& origin) {
    Talvo7SceneStatusRXMessage::Fields f;
    // One byte packs zone and scene at 50 scenes per zone: code 73 gives (73 - 1) / 50 = zone 1
    // and 72 % 50 + 1 = scene 23; code 0 leaves both at their defaults.
    const std::uint8_t code = u8(b);
    if (code != 0) {
        f.zone = static_cast<std::uint16_t>((code - 1) / 50);
        f.scene = static_cast<std::uint16_t>((code - 1) % 50 + 1);
    }
    // The whole layout is 14 bytes, the minimumBody for sceneState from talvo7B.
    b.skip(2);
    f.playState = Talvo7SceneState::fromValue(u8(b));
    f.dimmer = u16(b);
    f.speed = u16(b);
    b.skip(1);
    b.skip(1);
    f.colour = u32(b);
    return std::make_shared<const Talvo7SceneStatusRXMessage>(f, origin.senderAddress);
}

// Reads one status item's body; none when its value byte is not one we know.
std::optional<StatusItem> readStatusItem(Status kind, ByteDataBuffer& b) {
    // Body sizes: 1 byte for scene and blackout states, 2 for dimmer, speed, saturation, priority
    // and zone index, 3 for hue, 4 for an extra colour, 6 for a colour in blue, green, red order.
    // Unknown scene or blackout values are still consumed, so the next item stays aligned.
    switch (kind) {
        case Status::sceneState: {
            const auto state = byNumber<SceneState>(u8(b));
            return state ? std::optional<StatusItem>(SceneStateStatusItem{*state}) : std::nullopt;
        }
        case Status::dimmerValue:
            return DimmerStatusItem{u16(b)};
        case Status::speedValue:
            return SpeedStatusItem{u16(b)};
        case Status::colourValue: {
            ColourStatusItem colour;
            colour.blue = u16(b);
            colour.green = u16(b);
            colour.red = u16(b);
            return colour;
        }
        case Status::blackoutState:
            return byNumber<BlackoutState>(u8(b)) ? std::optional<StatusItem>(BlackoutStatusItem{})
                                                  : std::nullopt;
        case Status::saturationValue:
            u16(b);
            return SaturationStatusItem{};
        case Status::hueValue:
            b.readUint(3);
            return HueStatusItem{};
        case Status::extraColourValue: {
            ExtraColourStatusItem extra;
            extra.index = u16(b);
            extra.level = u16(b);
            return extra;
        }
        case Status::priorityValue:
            return PriorityStatusItem{u16(b)};
        case Status::zoneIndex:
            return ZoneIndexStatusItem{u16(b)};
    }
    // Reached only by a Status value that no case names.
    return std::nullopt;
}

RXMessagePtr readSceneStatus(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // A header of 8 + 2 + 2 + 2 + 1 = 15 bytes, then up to 255 items, each a kind byte and its
    // body.
    b.skip(8);  // message id
    u16(b);
    u16(b);
    const std::uint16_t scene = u16(b);
    const std::uint8_t count = u8(b);
    std::vector<StatusItem> items;
    items.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t kindByte = u8(b);
        const auto kind = Status::fromValue(kindByte);
        if (!kind) {
            // Without a known kind there is no known body length: carry on
            // with the next byte as the next kind.
            devLog("SceneStatusRXMessage", "Invalid status id: " + std::to_string(kindByte));
            continue;
        }
        const auto item = readStatusItem(*kind, b);
        if (!item) {
            devLog("SceneStatusRXMessage", "Invalid status item: " + std::to_string(kindByte));
            continue;
        }
        items.push_back(*item);
    }
    return std::make_shared<const SceneStatusRXMessage>(id, scene, std::move(items),
                                                        origin.senderAddress);
}

// Writes the n low bytes of value, lowest first: 0x0102 with n 2 gives 02 01.
void putLittleEndian(std::uint8_t* out, std::uint64_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

RXMessagePtr readSceneName(DeviceIdentifier id, ByteDataBuffer& b, const MessageOrigin& origin) {
    // Fixed part: 8 + 2 + 2 + 2 + 2 = 16 bytes; the last field is the name length in bytes.
    const std::uint64_t a = b.readUint(8);
    const std::uint16_t second = u16(b);
    const std::uint16_t third = u16(b);
    const std::uint16_t scene = u16(b);
    const std::uint16_t length = u16(b);
    // Scene 0xFFFF means no scene: the message carries neither scene nor name, and no name bytes
    // are read.
    if (scene == 0xFFFF) {
        return std::make_shared<const SceneNameRXMessage>(id, std::nullopt, std::nullopt,
                                                          origin.senderAddress);
    }
    // Some devices repeat the whole frame header before the name.
    std::array<std::uint8_t, headerLength + 16> header{};
    std::memcpy(header.data(), id.wireText().data(), identifierLength);
    putLittleEndian(&header[8], OpCode(OpCode::sceneNames).code(), 2);
    putLittleEndian(&header[10], a, 8);
    putLittleEndian(&header[18], second, 2);
    putLittleEndian(&header[20], third, 2);
    putLittleEndian(&header[22], scene, 2);
    putLittleEndian(&header[24], length, 2);
    // The rebuilt copy is 26 bytes: identifier, op code and the 16 fixed bytes just read. Each
    // exact repeat at the read position is skipped before the name.
    while (b.unreadCount() >= header.size() &&
           std::memcmp(b.unreadBytes().data(), header.data(), header.size()) == 0) {
        b.skip(static_cast<std::ptrdiff_t>(header.size()));
    }
    std::string name = b.readString(length);
    return std::make_shared<const SceneNameRXMessage>(id, scene, std::move(name),
                                                      origin.senderAddress);
}

// The fewest body bytes with which decodeBody can get anywhere: with less it
// would certainly run out. Checking first spares an exception for the frame
// that a TCP read cut short, which is the common way for a pass to end.
std::size_t minimumBody(DeviceIdentifier id, OpCode op) {
    switch (op) {
        case OpCode::pollReply:
            return 41;  // up to the device state byte, which may fail on its own
        case OpCode::brond1PollReply:
            return 24;
        case OpCode::masterVersion:
            return 4;
        case OpCode::tcpAlive:
            return 8;
        case OpCode::fileData:
            // 38 header bytes, plus a fixed block when the identifier does not size its data.
            return id.hasSizedFileData() ? 38 : 38 + FileDataRXMessage::blockLength;
        case OpCode::uiStatusV2:
            return id == DeviceIdentifier::brond5A ? 7 : 27;
        case OpCode::zoneStatus:
            return 30;
        case OpCode::tcpGetSalt:
            return 44;
        case OpCode::tcpAuthenticate:
            return 12;
        case OpCode::brond1LedPowerState:
        case OpCode::brond1LedScenesState:
        case OpCode::brond1LedZoneState:
        case OpCode::brond1LedModeState:
        case OpCode::brond1LedSliderState:
        case OpCode::brond1AllLedOff:
            return 4;
        case OpCode::sceneState:
            return id == DeviceIdentifier::talvo7B ? 14 : 15;
        case OpCode::sceneStatus:
            return 15;
        case OpCode::sceneNames:
            return 16;
        default:
            // No floor: the reader or decodeBody's default branch handles these op codes.
            return 0;
    }
}

RXMessagePtr decodeFrame(ByteDataBuffer& buffer, const MessageOrigin& origin, Outcome& outcome) {
    // Stays incomplete until the op code is read, so any earlier return makes decodeAll wait and
    // retry from the saved start.
    outcome = Outcome::incomplete;
    const std::size_t count = buffer.unreadCount();
    if (count < identifierLength) {
        return nullptr;
    }
    try {
        // An identifier must be followed by at least one byte to count.
        const std::uint8_t* unread = buffer.unreadBytes().data();
        std::optional<DeviceIdentifier> identifier;
        std::size_t position = 0;
        // The scan stops 8 bytes before the end: with 20 unread bytes, positions 0 to 11 are
        // tried.
        for (; position + identifierLength < count; ++position) {
            identifier = identifiers().at(unread + position);
            if (identifier) {
                break;
            }
        }
        // Found: step over the identifier. Not found: keep only the last 8 bytes, which may open
        // an identifier still arriving; with 20 unread, 12 are skipped.
        buffer.skip(static_cast<std::ptrdiff_t>(identifier ? position + identifierLength
                                                           : count - identifierLength));
        // Only a found identifier can leave fewer than 2 bytes here; the no-identifier path keeps
        // 8.
        if (buffer.unreadCount() < 2) {
            return nullptr;
        }
        const std::uint64_t code = buffer.readUint(2);
        // The 2 op-code bytes are consumed even without an identifier; decodeAll rolls them back.
        if (!identifier) {
            outcome = Outcome::noIdentifier;
            logError(tag, "Unknown device identifier: null");
            return nullptr;
        }
        // From here a poll, or a null from decodeBody, ends with this outcome, and decodeAll drops
        // the frame.
        outcome = Outcome::frameWithoutMessage;
        const auto op = opCodes().find(code);
        if (!op) {
            logError(tag, "Unknown op code: " + std::to_string(code));
            throw UnknownOpCodeException("Unknown op code: " + std::to_string(code));
        }
        if (*op == OpCode::poll) {
            return nullptr;
        }
        // Example: a zoneStatus frame with 20 body bytes so far returns incomplete here instead of
        // throwing partway through the reader.
        if (buffer.unreadCount() < minimumBody(*identifier, *op)) {
            outcome = Outcome::incomplete;
            return nullptr;
        }
        RXMessagePtr message = MessageDecoder::decodeBody(*identifier, *op, buffer, origin);
        if (!message) {
            logError(tag,
                     "Could not parse message data: " + identifier->text() + " / " + op->text());
            return nullptr;
        }
        outcome = Outcome::message;
        return message;
    } catch (const NotEnoughDataException&) {
        outcome = Outcome::incomplete;
        return nullptr;
    } catch (const std::exception& error) {
        logError(tag, errorText(error) + " : Unable to parse message data");
        throw;
    }
}

}  // namespace

// Decodes one frame without saving the position: when the frame is incomplete, the bytes consumed
// while trying stay consumed.
RXMessagePtr MessageDecoder::decode(ByteDataBuffer& buffer, const MessageOrigin& origin) {
    Outcome outcome = Outcome::incomplete;
    return decodeFrame(buffer, origin, outcome);
}

std::vector<RXMessagePtr> MessageDecoder::decodeAll(ByteDataBuffer& buffer) {
    std::vector<RXMessagePtr> messages;
    // Messages from decodeAll carry a default-constructed origin.
    const MessageOrigin none;
    for (;;) {
        // The buffer must not already be saved, or save() throws; each pass starts from a fresh
        // saved position at the frame start.
        buffer.save();
        Outcome outcome = Outcome::incomplete;
        RXMessagePtr message;
        try {
            message = decodeFrame(buffer, none, outcome);
        } catch (const UnknownOpCodeException&) {
            buffer.commit();
            return messages;
        } catch (...) {
            // Left saved, the buffer would refuse every later decode and clear.
            buffer.commit();
            throw;
        }
        switch (outcome) {
            case Outcome::message:
                messages.push_back(std::move(message));
                buffer.commit();
                break;
            case Outcome::frameWithoutMessage:
                // A poll, a send-only op code: drop it, or it blocks the stream.
                buffer.commit();
                break;
            case Outcome::incomplete:
                buffer.rollback();
                return messages;
            case Outcome::noIdentifier: {
                // Rolls back the read op code, then keeps only the last 8 bytes for the next scan:
                // with 30 unread, 22 are dropped.
                buffer.rollback();
                const std::size_t unread = buffer.unreadCount();
                if (unread > identifierLength) {
                    buffer.skip(static_cast<std::ptrdiff_t>(unread - identifierLength));
                }
                return messages;
            }
        }
    }
}

RXMessagePtr MessageDecoder::decodeBody(DeviceIdentifier identifier, OpCode opCode,
                                        ByteDataBuffer& buffer, const MessageOrigin& origin) {
    // Each case reads exactly its layout; the caller has already consumed the identifier and op
    // code.
    switch (opCode) {
        case OpCode::pollReply:
            return readPollReply(identifier, buffer, origin);
        case OpCode::brond1PollReply:
            return readBrond1PollReply(identifier, buffer, origin);
        case OpCode::masterVersion:
            // The master version's 4 bytes and tcpAlive's 8 are read and discarded.
            u32(buffer);
            return std::make_shared<const MasterVersionRXMessage>(identifier, origin.senderAddress);
        case OpCode::tcpAlive:
            buffer.skip(8);
            return std::make_shared<const TcpAliveRXMessage>(identifier, origin.senderAddress);
        case OpCode::fileData:
            return readFileData(identifier, buffer, origin);
        case OpCode::uiStatusV2:
            return readUiStatus(identifier, buffer, origin);
        case OpCode::zoneStatus:
            return readZoneStatus(identifier, buffer, origin);
        case OpCode::tcpGetSalt:
            return readTcpGetSalt(identifier, buffer, origin);
        case OpCode::tcpAuthenticate:
            return readTcpAuthenticate(identifier, buffer, origin);
        case OpCode::brond1LedPowerState:
        case OpCode::brond1LedScenesState:
        case OpCode::brond1LedZoneState:
        case OpCode::brond1LedModeState:
        case OpCode::brond1LedSliderState:
        case OpCode::brond1AllLedOff:
            return readBrond1Led(identifier, opCode, buffer, origin);
        case OpCode::sceneState:
            // talvo7B sends a 14-byte scene layout under sceneState; other identifiers use the
            // 15-byte scene status.
            if (identifier == DeviceIdentifier::talvo7B) {
                return readTalvo7SceneStatus(buffer, origin);
            }
            return readSceneStatus(identifier, buffer, origin);
        case OpCode::sceneStatus:
            return readSceneStatus(identifier, buffer, origin);
        case OpCode::sceneNames:
            return readSceneName(identifier, buffer, origin);
        default:
            // An op code with no reader yields null; decodeFrame logs it again and decodeAll drops
            // the frame.
            logError(tag, "Could not find matching message for " + identifier.text() + " / " +
                              opCode.text());
            return nullptr;
    }
}

}  // namespace qr
