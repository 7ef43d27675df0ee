/*
 * Reads and writes the simulated controller's side of the wire, where a frame is an identifier
 * text, a little-endian u16 op code and a body with no length prefix. SimFrameReader collects TCP
 * bytes and takeFrames cuts them at identifier texts, asking programBodyLength where a frame the
 * program sends ends. SimFrame then reads identifier, code and body back out of each cut frame.
 * simFrame and pollReplyFrame go the other way, laying out reply fields one by one with putUint
 * and putText.
 */
#include "support/SimFrames.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace qr::test {
namespace {

constexpr std::size_t identifierLength = DeviceIdentifier::textLength;
// The header is the identifier text plus the two-byte op code, and every body offset below counts
// from its end.
constexpr std::size_t headerLength = identifierLength + 2;

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Little-endian, low byte first: bytes 0x34 0x12 read as 0x1234. The caller must make sure
    // both bytes are present.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void putZeros(Bytes& out, std::size_t n) {
    out.insert(out.end(), n, 0);
}

// Used before putUint, which would otherwise silently drop the high bytes of a value too wide for
// its field.
void requireFits(std::uint64_t value, std::uint64_t limit, const char* what) {
    if (value > limit) {
        throw std::invalid_argument(std::string("simulated controller: ") + what +
                                    " does not fit its field");
    }
}

// Finds the first identifier text at or after `from`; positions whose 8 bytes
// have not all arrived are not looked at.
std::optional<std::size_t> findIdentifier(std::span<const std::uint8_t> bytes, std::size_t from) {
    // The bound keeps the whole text window inside the bytes, so a `from` at or past the end
    // simply yields none.
    for (std::size_t i = from; i + identifierLength <= bytes.size(); ++i) {
        if (identifierAt(bytes, i)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

// The program's frames are written here again by hand rather than with its
// own writers, so that a fault there cannot hide in both sides at once.
void putUint(Bytes& out, std::uint64_t value, std::size_t n) {
    // Only the low `n` bytes are written, least significant first: value 0x12345 with n = 2 gives
    // 0x45 0x23, and the 0x1 is lost.
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putText(Bytes& out, std::string_view text, std::size_t width) {
    // Text is cut at `width` with no terminator, or padded with zeros: "Sim" at width 10 becomes
    // S, i, m and seven zero bytes.
    const std::size_t kept = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept));
    out.insert(out.end(), width - kept, 0);
}

std::string SimFrame::identifierText() const {
    // Also works on short frames and junk, returning fewer characters when fewer bytes arrived.
    const std::size_t n = std::min(bytes.size(), identifierLength);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<DeviceIdentifier> SimFrame::identifier() const {
    return identifierAt(bytes, 0);
}

std::optional<std::uint16_t> SimFrame::code() const {
    // Needs the whole header and a known identifier at offset 0, so junk gives none however long
    // it is.
    if (bytes.size() < headerLength || !identifier()) {
        return std::nullopt;
    }
    return readU16(bytes, identifierLength);
}

std::optional<OpCode> SimFrame::opCode() const {
    const auto number = code();
    // A code number that OpCode::fromCode does not know gives none, while code() still reports the
    // number.
    return number ? OpCode::fromCode(*number) : std::nullopt;
}

Bytes SimFrame::body() const {
    // Does not check the identifier, so for junk this is simply everything after the first
    // header-length bytes.
    if (bytes.size() <= headerLength) {
        return {};
    }
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(headerLength), bytes.end());
}

std::string SimFrame::describe() const {
    std::string out = link == SimLink::udp ? "udp " : "tcp ";
    out += peerAddress.toString() + ":" + std::to_string(peerPort) + " ";
    if (const auto number = code()) {
        const auto op = opCode();
        out += identifierText() + " " + std::to_string(*number) + " " +
               (op ? std::string(op->name()) : std::string("?"));
    } else {
        // "short" is a known identifier whose op code bytes have not all arrived; "junk" has no
        // identifier at its start.
        out += identifier() ? "short" : "junk";
    }
    out += " [" + std::to_string(bytes.size()) + "]";
    // Room for exactly a space, two hex digits and the terminating zero.
    char digits[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, " %02X", b);
        out += digits;
    }
    return out;
}

std::optional<DeviceIdentifier> identifierAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    // A text that has not fully arrived gives none; otherwise DeviceIdentifier::fromText decides
    // whether it names an identifier.
    if (at + identifierLength > bytes.size()) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data() + at), identifierLength);
    return DeviceIdentifier::fromText(text);
}

// Gives unknown (the default BodyLength) for op codes not listed or not known, needMore while a
// length field in the body is still missing, and known otherwise.
BodyLength programBodyLength(DeviceIdentifier identifier, std::uint16_t code,
                             std::span<const std::uint8_t> bodySoFar) {
    auto fixed = [](std::size_t n) { return BodyLength{BodyLength::known, n}; };
    const auto op = OpCode::fromCode(code);
    if (!op) {
        return {};
    }
    switch (*op) {
        case OpCode::poll:
        case OpCode::masterVersion:
        case OpCode::quit:
            return fixed(4);
        case OpCode::brondQuickSceneTrigger:
            return fixed(2);
        case OpCode::tcpAlive:
        case OpCode::tcpGetSalt:
            return fixed(8);
        case OpCode::tcpAuthenticate:
            // id, "remote", salt and signature blocks; the program leaves the
            // signature out only when computing it failed.
            return fixed(8 + 32 + 32 + 32);
        case OpCode::zoneStatus:
            return fixed(10);
        case OpCode::sceneNames:
            return fixed(12);
        case OpCode::sceneStatus:
            return fixed(14);
        case OpCode::brond1LedStates:
            return fixed(3);
        case OpCode::brond1TouchButton:
        case OpCode::brondButton:
            // A Brond 1's buttons take one byte of value, the Brond 3 and 5 panels two.
            return fixed(identifier == DeviceIdentifier::brondU1 ? 3 : 4);
        case OpCode::sceneState:
            // The Talvo 7 takes the short form, every other controller the extended one.
            return fixed(identifier == DeviceIdentifier::talvo7B ? 10 : 14);
        case OpCode::talvo7SceneStatus:
            return fixed(0);
        case OpCode::readFile: {
            // path (32), block flag, 0, block length L, 0, then L bytes.
            if (bodySoFar.size() < 36) {
                return {BodyLength::needMore, 0};
            }
            return fixed(38 + std::size_t{readU16(bodySoFar, 34)});
        }
        case OpCode::sceneTrigger: {
            // The length field at body offset 10 counts the whole frame.
            if (bodySoFar.size() < 12) {
                return {BodyLength::needMore, 0};
            }
            const std::size_t total = readU16(bodySoFar, 10);
            // A total that cannot even cover the header and the 12 bytes already read is treated
            // as unknown, so the reader cuts at the next identifier instead.
            if (total < headerLength + 12) {
                return {};
            }
            return fixed(total - headerLength);
        }
        default:
            return {};
    }
}

Bytes SimFrameReader::takeRest() {
    return std::exchange(buffer_, {});
}

void SimFrameReader::append(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Walks the buffer from `pos`, emitting junk runs and complete frames. It stops at the first thing
// that cannot be finished yet, so the bytes from there on stay for the next call.
std::vector<Bytes> SimFrameReader::takeFrames() {
    std::vector<Bytes> out;
    std::size_t pos = 0;
    // Copies [pos, end) out as one frame and moves `pos` to its end, which the final erase relies
    // on.
    auto emit = [&](std::size_t end) {
        out.emplace_back(buffer_.begin() + static_cast<std::ptrdiff_t>(pos),
                         buffer_.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end;
    };
    const std::span<const std::uint8_t> all(buffer_);
    while (pos < buffer_.size()) {
        const auto start = findIdentifier(all, pos);
        if (!start) {
            // Junk waits for the frame after it, so that a run of it comes out
            // whole however the bytes were cut.
            break;
        }
        // Bytes before the identifier become a frame of their own, after which `pos` equals the
        // identifier's start.
        if (*start > pos) {
            emit(*start);
        }
        // findIdentifier only guarantees the text arrived; the two op code bytes may still be
        // missing.
        if (buffer_.size() - pos < headerLength) {
            break;
        }
        // Cannot be empty: findIdentifier just found a known identifier at `pos`.
        const auto identifier = *identifierAt(all, pos);
        const std::uint16_t code = readU16(all, pos + identifierLength);
        const auto body = all.subspan(pos + headerLength);
        const BodyLength length = programBodyLength(identifier, code, body);
        if (length.kind == BodyLength::needMore) {
            break;
        }
        if (length.kind == BodyLength::known) {
            // The body is still arriving; the header stays in the buffer and is parsed again on
            // the next call.
            if (body.size() < length.length) {
                break;
            }
            emit(pos + headerLength + length.length);
            continue;
        }
        // Unknown length: the frame runs to the next identifier after its header, or to the
        // current end of the buffer. Bytes that arrive later then start a new frame or junk.
        const auto next = findIdentifier(all, pos + headerLength);
        emit(next.value_or(buffer_.size()));
    }
    // Drops only what was emitted, so a partial frame or trailing junk waits for later appends or
    // takeRest.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return out;
}

// The identifier's wire text is cut or zero-padded to the identifier length, and the body is
// appended as is, with no length field.
Bytes simFrame(DeviceIdentifier identifier, std::uint16_t code, const Bytes& body) {
    Bytes out;
    putText(out, identifier.wireText(), identifierLength);
    putUint(out, code, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// For brondU1 the body is 10 + 10 + 1 + 1 + 2 = 24 bytes. For every other identifier it is 10 + 10
// + 2 + 4 + 4 + 10 + 1 + 5 + 2 = 48 bytes.
Bytes pollReplyFrame(const SimIdentity& identity) {
    Bytes body;
    if (identity.identifier == DeviceIdentifier::brondU1) {
        // In the brondU1 layout these fields are narrower than the SimIdentity types, so values
        // that would be cut are rejected. The other layout's fields are as wide as the types.
        requireFits(identity.firmwareVersion, 0xFF, "the Brond 1 firmware version");
        requireFits(identity.serial, 0xFFFF, "the Brond 1 serial");
        putText(body, identity.name, 10);
        putText(body, identity.devicePassword, 10);
        putZeros(body, 1);
        putUint(body, identity.firmwareVersion, 1);
        putUint(body, identity.serial, 2);
        return simFrame(identity.identifier, OpCode(OpCode::brond1PollReply).code(), body);
    }
    putText(body, identity.name, 10);
    putZeros(body, 10);
    putUint(body, identity.firmwareVersion, 2);
    putZeros(body, 4);
    putUint(body, identity.serial, 4);
    putZeros(body, 10);
    putUint(body, static_cast<std::uint64_t>(identity.deviceState.number()), 1);
    putZeros(body, 5);
    putUint(body, identity.tcpPort, 2);
    return simFrame(identity.identifier, OpCode(OpCode::pollReply).code(), body);
}

}  // namespace qr::test
