// Feeds arbitrary bytes to MessageDecoder::decodeAll the way a TCP link
// delivers them: in chunks of varying size. The first five input bytes choose
// the chunk sizes and the buffer's growth step; the rest is the stream. The
// same bytes are then decoded once as a datagram.

#include <cstddef>
#include <cstdint>
#include <span>

#include "device/protocol/ByteDataBuffer.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/MessageDecoder.hpp"
#include "fuzz/FuzzSupport.hpp"

namespace {

using qr::fuzz::check;

constexpr std::size_t controlBytes = 5;
constexpr std::size_t growthSteps[] = {1, 7, 64, 2048};

// Without an identifier followed by a byte, the stream buffer keeps at most 8 bytes.
bool holdsIdentifier(std::span<const std::uint8_t> unread) {
    for (std::size_t i = 0; i + qr::DeviceIdentifier::textLength < unread.size(); ++i) {
        const std::string_view text(reinterpret_cast<const char*>(unread.data() + i),
                                    qr::DeviceIdentifier::textLength);
        if (qr::DeviceIdentifier::fromText(text)) {
            return true;
        }
    }
    return false;
}

void touch(const qr::RXMessagePtr& message) {
    check(message != nullptr);
    check(!message->text().empty());
    if (const auto* status = dynamic_cast<const qr::SceneStatusRXMessage*>(message.get())) {
        for (const auto& item : status->items()) {
            check(qr::kindOf(item).ordinal() == static_cast<int>(item.index()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < controlBytes) {
        return 0;
    }
    const std::span<const std::uint8_t> stream(data + controlBytes, size - controlBytes);

    qr::ByteDataBuffer buffer(growthSteps[data[4] & 3U]);
    const auto decodeAll = [&buffer] {
        try {
            for (const auto& message : qr::MessageDecoder::decodeAll(buffer)) {
                touch(message);
            }
        } catch (const qr::InvalidDeviceStateException&) {
            // Passed on to the engine by design; the buffer must stay usable.
        }
        check(!buffer.isSaved());
    };
    std::size_t at = 0;
    for (std::size_t chunk = 0; at < stream.size(); ++chunk) {
        const std::size_t n = std::min<std::size_t>(1U + data[chunk % 4], stream.size() - at);
        buffer.appendAll(stream.subspan(at, n));
        at += n;
        decodeAll();
    }
    // An unknown op code ends a pass early; once the passes stop making
    // progress, only an incomplete frame or at most 8 bytes may be left.
    for (std::size_t before = buffer.unreadCount() + 1; buffer.unreadCount() < before;) {
        before = buffer.unreadCount();
        decodeAll();
    }
    check(buffer.unreadCount() <= qr::DeviceIdentifier::textLength ||
          holdsIdentifier(buffer.unreadBytes()));
    buffer.reset();

    auto datagram = qr::ByteDataBuffer::fromBytes(qr::Bytes(stream.begin(), stream.end()));
    try {
        if (const auto message = qr::MessageDecoder::decode(datagram)) {
            touch(message);
        }
    } catch (const qr::UnknownOpCodeException&) {
    } catch (const qr::InvalidDeviceStateException&) {
    }
    return 0;
}
