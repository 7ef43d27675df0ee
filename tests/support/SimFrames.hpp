#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/OpCode.hpp"
#include "device/protocol/ProtocolValues.hpp"

namespace qr::test {

// The controller side of the wire: what a simulated controller makes of the
// program's frames and how it writes its own. Kept apart from the program's
// decoder on purpose, so that tests of the one never lean on the other.

enum class SimLink { udp, tcp };

// One frame as a simulated controller received it. Everything but the time
// stamp and the origin is read from the raw bytes, so a test sees exactly what
// came over the wire. On a TCP link, bytes before an identifier text come out
// as a frame of their own without identifier ("junk"), and the bytes left
// over when the link ends as one last frame.
struct SimFrame {
    std::chrono::steady_clock::time_point receivedAt;
    SimLink link = SimLink::udp;
    Ipv4Address peerAddress;
    std::uint16_t peerPort = 0;
    Bytes bytes;

    // The first (up to) 8 bytes as characters.
    std::string identifierText() const;
    std::optional<DeviceIdentifier> identifier() const;
    // The u16 after the identifier; none for junk and for frames under 10 bytes.
    std::optional<std::uint16_t> code() const;
    // The first op code with that number (a 101 reads as brond1TouchButton).
    std::optional<OpCode> opCode() const;
    bool hasCode(OpCode op) const { return code() == op.code(); }
    Bytes body() const;
    // One line for logs: link, peer, identifier, code, op code name and hex bytes.
    std::string describe() const;
};

// The identifier whose wire text starts at `at`, if any.
std::optional<DeviceIdentifier> identifierAt(std::span<const std::uint8_t> bytes, std::size_t at);

// The body length of a frame the program sends, from the identifier, the op
// code and, for the two frames that carry one, the length field in the body.
struct BodyLength {
    enum Kind { known, needMore, unknown };
    Kind kind = unknown;
    std::size_t length = 0;
};
BodyLength programBodyLength(DeviceIdentifier identifier, std::uint16_t code,
                             std::span<const std::uint8_t> bodySoFar);

// Cuts a TCP byte stream into frames. A frame starts at an identifier text, as
// the program's own reader finds them; its end follows from the body length of
// the frames the program sends (programBodyLength). A frame of any other op
// code has no known length: it ends at the next identifier text or, when none
// has arrived yet, at the end of the bytes received so far.
class SimFrameReader {
public:
    void append(std::span<const std::uint8_t> bytes);
    // The complete frames at the front, and each run of junk before one of
    // them; the rest waits.
    std::vector<Bytes> takeFrames();
    // What still waits (an incomplete frame, junk), for when the link ends.
    Bytes takeRest();
    std::size_t pendingBytes() const { return buffer_.size(); }

private:
    Bytes buffer_;
};

// What a simulated controller says about itself in its poll reply.
struct SimIdentity {
    DeviceIdentifier identifier = DeviceIdentifier::talvo11A;
    std::uint32_t serial = 1;
    std::uint16_t firmwareVersion = 1;
    std::string name{"Sim"};
    // Reported in the poll reply and, when the controller starts, the port it listens on.
    std::uint16_t tcpPort = 2431;
    DeviceState deviceState = DeviceState::live;
    // Only a Brond 1 reports one.
    std::string devicePassword{};
};

// Field writers of the controller side: a little-endian number of `n` bytes,
// and a text cut or padded with zeros to `width` bytes.
void putUint(Bytes& out, std::uint64_t value, std::size_t n);
void putText(Bytes& out, std::string_view text, std::size_t width);

// A whole frame: identifier text, op code number and body.
Bytes simFrame(DeviceIdentifier identifier, std::uint16_t code, const Bytes& body);

// The poll reply of that identity: brond1PollReply for a Brond 1, pollReply
// for every other identifier. Fails with std::invalid_argument when a number
// does not fit its field (a Brond 1 has a one-byte firmware version and a
// two-byte serial).
Bytes pollReplyFrame(const SimIdentity& identity);

}  // namespace qr::test
