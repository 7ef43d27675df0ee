/*
 * Builds the byte frames sent to the device: each message writes a header of its device
 * identifier's wire text and a two-byte op code, then appends its own body through the virtual
 * writeBody. encode chooses the identifier, and encodeAs lays out the header and then the body in
 * one buffer. Integers go out least significant byte first at a fixed width, and strings are
 * either copied as they are or cut and zero-padded to a fixed field. The login message signs the
 * bytes written so far with HMAC-SHA256.
 */
#include "device/protocol/TXMessage.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <stdexcept>

#include "device/base/WallClock.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/LoginKey.hpp"

namespace qr {
namespace {

// A field of n bytes: the first n of the given ones, padded with zeros.
template <typename Range>
void writePadded(Bytes& out, const Range& bytes, std::size_t n) {
    // kept is the smaller length, so n - kept cannot wrap. For example, 3 bytes with n = 5 give
    // those 3 bytes and 2 zeros, while 8 bytes with n = 5 keep only the first 5.
    const std::size_t kept = std::min(bytes.size(), n);
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    out.insert(out.end(), n - kept, 0);
}

}  // namespace

// With no id given, the wall-clock milliseconds read at construction time become the message id.
TXMessage::TXMessage(std::optional<DeviceIdentifier> identifier,
                     std::optional<std::int64_t> messageId)
    : messageId_(messageId.value_or(wallClockMillis())), deviceIdentifier_(identifier) {}

DeviceIdentifier TXMessage::requireDeviceIdentifier() const {
    if (!deviceIdentifier_) {
        throw std::invalid_argument("The device identifier must be set before a message is sent");
    }
    return *deviceIdentifier_;
}

Bytes TXMessage::encode() const {
    return encodeAs(requireDeviceIdentifier());
}

// The fallback is used only when the message holds no identifier of its own; a stored identifier
// always wins.
Bytes TXMessage::encode(DeviceIdentifier fallback) const {
    return encodeAs(deviceIdentifier_.value_or(fallback));
}

Bytes TXMessage::encodeAs(DeviceIdentifier identifier) const {
    Bytes out;
    out.reserve(64);
    // The identifier text has no length prefix or padding, so the header is as long as wireText
    // plus the 2 op-code bytes.
    writeFixedString(out, identifier.wireText());
    writeUint(out, opCode().code(), 2);
    // writeBody receives the header length, but the bodies in this file ignore that argument.
    writeBody(out, out.size());
    return out;
}

std::string TXMessage::text() const {
    std::string out(className());
    out.append("(");
    out.append(opCode().text());
    out.append(")");
    return out;
}

// Byte i carries bits 8i to 8i+7, so 0x0102 with n = 2 gives 02 01, and with n = 1 gives only 02.
// Positions from 8 upward are written as zero instead of shifting by 64 or more, which is
// undefined for a 64-bit value.
void TXMessage::writeUint(Bytes& out, std::uint64_t value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : std::uint8_t{0});
    }
}

// No terminator or length is written, so the field is exactly as long as the text.
void TXMessage::writeFixedString(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void TXMessage::writeFixedString(Bytes& out, std::string_view text, std::size_t n) {
    writePadded(out, text, n);
}

void TXMessage::writeZeros(Bytes& out, std::size_t n) {
    out.insert(out.end(), n, 0);
}

void TXMessage::writeMessageId(Bytes& out) const {
    // A negative id is converted modulo 2^64 and goes out as its two's-complement bytes.
    writeUint(out, static_cast<std::uint64_t>(messageId_), 8);
}

void PollTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, 18, 4);
}

Brond1ButtonsTXMessage::Brond1ButtonsTXMessage(OpCode opCode, Brond1SceneButton sceneButton,
                                               Brond1OtherButton otherButton, std::uint8_t value,
                                               std::optional<DeviceIdentifier> identifier,
                                               std::optional<std::int64_t> messageId)
    : TXMessage(identifier, messageId),
      opCode_(opCode),
      sceneButton_(sceneButton),
      otherButton_(otherButton),
      value_(value) {}

void Brond1ButtonsTXMessage::writeBody(Bytes& out, std::size_t) const {
    // writeUint keeps only the lowest byte of each button number.
    writeUint(out, static_cast<std::uint64_t>(sceneButton_.number()), 1);
    writeUint(out, static_cast<std::uint64_t>(otherButton_.number()), 1);
    writeUint(out, value_, 1);
}

void BrondButtonTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, buttonCode_, 1);
    writeUint(out, static_cast<std::uint64_t>(event_.number()), 1);
    writeUint(out, value_, 2);
}

void BrondQuickSceneTriggerTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, scene_, 2);
}

void MasterVersionTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, 13, 4);
}

void QuitTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, 0, 4);
}

void TcpAliveTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
}

void TcpGetSaltTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
}

TcpAuthenticateTXMessage::TcpAuthenticateTXMessage(std::optional<DeviceIdentifier> identifier,
                                                   Bytes salt, std::optional<std::string> password,
                                                   std::int64_t saltReplyId)
    : TcpAuthenticateTXMessage(identifier, std::move(salt), std::move(password), saltReplyId,
                               LoginKey::current()) {}

// An empty or absent password becomes an empty string. A key that LoginKey::isValid rejects is
// dropped to nullopt, which makes signature() throw later.
TcpAuthenticateTXMessage::TcpAuthenticateTXMessage(std::optional<DeviceIdentifier> identifier,
                                                   Bytes salt, std::optional<std::string> password,
                                                   std::int64_t saltReplyId,
                                                   std::optional<std::string> signingKey)
    : TXMessage(identifier, saltReplyId),
      salt_(std::move(salt)),
      password_(password.value_or(std::string())),
      signingKey_(signingKey && LoginKey::isValid(*signingKey) ? std::move(signingKey)
                                                               : std::nullopt) {}

Bytes TcpAuthenticateTXMessage::signature(const Bytes& signedBytes) const {
    if (!signingKey_) {
        throw Error("LoginKeyError",
                    "No valid login key is configured (set QUILLON_LOGIN_KEY or login_key in "
                    "the build settings)");
    }
    // The HMAC key is the signing key bytes followed directly by the password bytes.
    QByteArray key = QByteArray::fromStdString(*signingKey_);
    key.append(QByteArray::fromStdString(password_));
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    mac.addData(reinterpret_cast<const char*>(signedBytes.data()),
                static_cast<qsizetype>(signedBytes.size()));
    const QByteArray digest = mac.result();
    return Bytes(digest.begin(), digest.end());
}

void TcpAuthenticateTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
    // Body order: 8-byte id, "remote", the salt and then the signature, each field after the id
    // fitted to blockLength. The signature must be computed last because it covers the whole
    // buffer so far, header included.
    writeFixedString(out, "remote", blockLength);
    writePadded(out, salt_, blockLength);
    try {
        // The 32-byte SHA-256 digest is cut or zero-padded to blockLength. If signing throws, this
        // field is not appended at all, so the frame ends blockLength bytes earlier.
        writePadded(out, signature(out), blockLength);
    } catch (const std::exception& error) {
        // Sent unsigned: the device refuses it and the login fails visibly,
        // rather than signing with a key the device cannot share.
        logError("TcpAuthenticateTXMessage", "Cannot sign the login message", error);
    }
}

void ReadFileTXMessage::writeBody(Bytes& out, std::size_t) const {
    // With block space, the length field holds blockSpace and that many zero bytes follow.
    // Otherwise the length is 0 and nothing follows the header fields.
    const std::uint16_t length = withBlockSpace_ ? blockSpace : 0;
    // The path is cut or zero-padded to 32 bytes. The next byte is 0 for the first request and 1
    // for later ones.
    writeFixedString(out, path_, 32);
    writeUint(out, firstRequest_ ? 0 : 1, 1);
    writeUint(out, 0, 1);
    writeUint(out, length, 2);
    writeUint(out, 0, 2);
    writeZeros(out, length);
}

void SceneNamesTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
    writeUint(out, firmwareVersion_, 2);
    writeUint(out, 32, 2);
}

void SceneStatusTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
    writeUint(out, 1, 2);
    // The device wants the whole frame's length here: what is written so far
    // past the header, plus this field, the scene and the header itself.
    writeUint(out, out.size() - headerLength + 14, 2);
    writeUint(out, scene_, 2);
}

void ZoneStatusTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeMessageId(out);
    writeUint(out, zone_, 2);
}

// The frame for this message is the header alone.
void Talvo7SceneStatusTXMessage::writeBody(Bytes&, std::size_t) const {}

// A colour is reported only when all three parts are set; a partial colour leaves writeBody to
// send value_ instead.
std::optional<RgbParts> SceneStateTXMessage::colour() const {
    if (red_ && green_ && blue_) {
        return RgbParts{*red_, *green_, *blue_};
    }
    return std::nullopt;
}

void SceneStateTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, scene_, 2);
    writeUint(out, zone_, 2);
    writeUint(out, static_cast<std::uint64_t>(command_.number()), 2);
    // Both branches write 4 bytes, so the frame length does not depend on whether a colour is
    // given; the colour goes out in blue, green, red order followed by a zero byte.
    if (const auto rgb = colour()) {
        writeUint(out, rgb->blue, 1);
        writeUint(out, rgb->green, 1);
        writeUint(out, rgb->red, 1);
        writeUint(out, 0, 1);
    } else {
        writeUint(out, value_, 4);
    }
}

// Fixed layout of 16 bytes: scene 2, zero 1, command 1, dimmer 2, speed 2, zero 2, then blue,
// green, red and a zero byte.
void ExtendedSceneStateTXMessage::writeBody(Bytes& out, std::size_t) const {
    writeUint(out, scene_, 2);
    writeUint(out, 0, 1);
    writeUint(out, static_cast<std::uint64_t>(command_.number()), 1);
    writeUint(out, dimmer_, 2);
    writeUint(out, speed_, 2);
    writeUint(out, 0, 2);
    writeUint(out, colour_.blue, 1);
    writeUint(out, colour_.green, 1);
    writeUint(out, colour_.red, 1);
    writeUint(out, 0, 1);
}

// Unknown command numbers give 0. For example, command 7 maps to 9, so writeBody declares a frame
// length of 24 + 9 = 33.
std::uint8_t SceneTriggerTXMessage::payloadLengthFor(int commandNumber) {
    switch (commandNumber) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            return 3;
        case 5:
        case 6:
        case 10:
            return 5;
        case 7:
            return 9;
        case 11:
            return 6;
        case 12:
            return 7;
        default:
            return 0;
    }
}

void SceneTriggerTXMessage::writeBody(Bytes& out, std::size_t) const {
    // The declared lengths come from the command's table entry, not from counting the optional
    // payload fields written below.
    const std::uint8_t payloadLength = payloadLengthFor(command_.number());
    writeMessageId(out);
    writeUint(out, 1, 2);
    writeUint(out, 24U + payloadLength, 2);
    writeUint(out, static_cast<std::uint64_t>(command_.number()), 1);
    writeUint(out, payloadLength, 1);
    if (payload_.scene) {
        writeUint(out, *payload_.scene, 2);
    }
    if (payload_.mode) {
        writeUint(out, *payload_.mode, 1);
    }
    if (payload_.value) {
        // sceneHueSet takes a 3-byte value; every other command writes the value in 2 bytes.
        writeUint(out, *payload_.value, command_ == TriggerCommand::sceneHueSet ? 3 : 2);
    }
    if (payload_.secondValue) {
        writeUint(out, *payload_.secondValue, 2);
    }
    if (payload_.thirdValue) {
        writeUint(out, *payload_.thirdValue, 2);
    }
}

}  // namespace qr
