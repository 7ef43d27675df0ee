// Feeds the remote agent's events to EventDecoder::decode. An input is the
// event name on its first line and the argument's JSON text after it; an
// input without a line break is a name alone, an event without argument.
//
// The argument is parsed as the Socket.IO link parses it, so that it is only
// ever what the decoder can receive: the link refuses JSON nested deeper
// than its limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/engine/SocketIoClient.hpp"
#include "device/remote/EventDecoder.hpp"
#include "fuzz/FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = qr::fuzz::textOf(data, size);
    const std::size_t lineEnd = input.find('\n');

    qr::WebSocketIOMessage message;
    message.event = std::string(input.substr(0, lineEnd));
    if (lineEnd != std::string_view::npos) {
        try {
            message.data = qr::socketio::parseJson(input.substr(lineEnd + 1));
        } catch (const qr::socketio::ProtocolError&) {
            return 0;  // the link drops it before any decoder sees it
        }
    }
    // The decoder promises to give none for anything it cannot read, never
    // to throw: nothing is caught here.
    qr::EventDecoder::decode(message);
    return 0;
}
