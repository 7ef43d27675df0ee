#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qr {

// Decodes bytes as UTF-8 into a UTF-8 string, replacing every maximal
// malformed subsequence with U+FFFD as the Unicode standard recommends.
// Devices send names and display texts in fixed-width fields that may carry
// stray bytes; a text must never be rejected because of them.
std::string decodeUtf8Lenient(std::span<const std::uint8_t> bytes);

// Where the first malformed sequence starts (overlong forms, surrogates,
// values above U+10FFFF and cut-off sequences included); none when the bytes
// are well-formed UTF-8. For files that must be refused rather than repaired.
std::optional<std::size_t> firstMalformedUtf8(std::span<const std::uint8_t> bytes);

}  // namespace qr
