#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/ByteDataBuffer.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/OpCode.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {

// A frame named an op code this program does not know.
class UnknownOpCodeException : public Error {
public:
    explicit UnknownOpCodeException(std::string message)
        : Error("UnknownOpCodeException", std::move(message)) {}
};

// A discovery reply named an operating mode this program does not know.
class InvalidDeviceStateException : public Error {
public:
    explicit InvalidDeviceStateException(std::string message)
        : Error("InvalidDeviceStateException", std::move(message)) {}
};

// Where a datagram came from; both none for the TCP stream.
struct MessageOrigin {
    std::optional<Ipv4Address> receivingInterface;
    std::optional<Ipv4Address> senderAddress;
};

// Turns frames of the binary protocol into RX messages. Frames carry no
// length, so a reader finds each start by the identifier texts and learns the
// body length from the op code. Stateless; runs on the worker thread.
class MessageDecoder {
public:
    // One message from the front of the buffer, or none; consumes what it read.
    // Unknown op codes and bad discovery replies are logged and rethrown.
    static RXMessagePtr decode(ByteDataBuffer& buffer, const MessageOrigin& origin = {});

    // Every complete message at the front of a TCP stream buffer. An incomplete
    // frame stays unread for the next call; a complete frame that yields no
    // message is dropped so that it cannot block the stream; without any
    // identifier only the last 8 bytes are kept, as they may begin one. An
    // unknown op code ends the pass after dropping its frame header; any other
    // error drops the failing frame's bytes and propagates.
    static std::vector<RXMessagePtr> decodeAll(ByteDataBuffer& buffer);

    // The message of that op code read from the body at the buffer's front, or
    // none for op codes this program only sends.
    static RXMessagePtr decodeBody(DeviceIdentifier identifier, OpCode opCode,
                                   ByteDataBuffer& buffer, const MessageOrigin& origin = {});
};

}  // namespace qr
