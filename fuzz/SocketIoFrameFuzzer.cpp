// Feeds one WebSocket text message to the Socket.IO frame decoder, and the
// same text to its JSON reader, as the client does with every message the
// server sends. Frames the protocol does not allow are refused with
// ProtocolError; nothing else may escape.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/engine/SocketIoClient.hpp"
#include "fuzz/FuzzSupport.hpp"

namespace socketio = qr::socketio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qr::fuzz::textOf(data, size);
    qr::fuzz::refusalAllowed<socketio::ProtocolError>([text] {
        const socketio::Frame frame = socketio::decodeFrame(text);
        if (frame.type == socketio::FrameType::event ||
            frame.type == socketio::FrameType::binaryEvent) {
            socketio::eventMessage(frame);
        }
    });
    qr::fuzz::refusalAllowed<socketio::ProtocolError>([text] { socketio::parseJson(text); });
    return 0;
}
