#include "device/protocol/Utf8.hpp"

namespace qr {
namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

bool isContinuation(std::uint8_t b) {
    return (b & 0xC0U) == 0x80U;
}

// The sequence that starts at bytes[i]: the length its lead byte announces
// (0 for a byte that cannot lead one) and how many of its bytes are well
// formed, at least 1.
struct Sequence {
    std::size_t length = 0;
    std::size_t good = 1;
};

Sequence sequenceAt(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80U) {
        return {1, 1};
    }
    // The allowed range of the second byte; the narrow ranges after E0, ED,
    // F0 and F4 reject overlong forms, surrogates and values above U+10FFFF
    // at the earliest byte.
    std::size_t length = 0;
    std::uint8_t low = 0x80U;
    std::uint8_t high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        if (lead == 0xE0U) {
            low = 0xA0U;
        } else if (lead == 0xEDU) {
            high = 0x9FU;
        }
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        if (lead == 0xF0U) {
            low = 0x90U;
        } else if (lead == 0xF4U) {
            high = 0x8FU;
        }
    } else {
        return {0, 1};
    }
    const std::size_t n = bytes.size();
    std::size_t good = 1;
    if (i + 1 < n && bytes[i + 1] >= low && bytes[i + 1] <= high) {
        good = 2;
        while (good < length && i + good < n && isContinuation(bytes[i + good])) {
            ++good;
        }
    }
    return {length, good};
}

}  // namespace

std::string decodeUtf8Lenient(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80U) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const Sequence sequence = sequenceAt(bytes, i);
        if (sequence.good == sequence.length) {
            for (std::size_t k = 0; k < sequence.length; ++k) {
                out.push_back(static_cast<char>(bytes[i + k]));
            }
        } else {
            // The well-formed prefix becomes one replacement; the byte that broke
            // it starts the next sequence.
            out.append(replacement);
        }
        i += sequence.good;
    }
    return out;
}

std::optional<std::size_t> firstMalformedUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Sequence sequence = sequenceAt(bytes, i);
        if (sequence.good != sequence.length) {
            return i;
        }
        i += sequence.length;
    }
    return std::nullopt;
}

}  // namespace qr
