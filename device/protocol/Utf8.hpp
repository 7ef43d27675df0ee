#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qr {

// Decodes bytes as UTF-8 into a UTF-8 string, replacing every maximal
// malformed subsequence with U+FFFD as the Unicode standard recommends.
// Devices send names and display texts in fixed-width fields that may carry
// stray bytes; a text must never be rejected because of them.
std::string decodeUtf8Lenient(std::span<const std::uint8_t> bytes);

}  // namespace qr
