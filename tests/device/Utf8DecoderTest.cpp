#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "device/protocol/Bytes.hpp"
#include "device/protocol/Utf8.hpp"
#include "support/Hex.hpp"

namespace qr {
namespace {

using test::ascii;
using test::hex;
using test::toHex;

std::string decodedHex(const Bytes& bytes) {
    return toHex(ascii(decodeUtf8Lenient(bytes)));
}

TEST(Utf8Decoder, WellFormedTextPassesUnchanged) {
    for (const char* h :
         {"", "41 42 43", "C3 BC", "E2 82 AC", "F0 9F 98 80", "F4 8F BF BF", "EF BF BD"}) {
        EXPECT_EQ(decodedHex(hex(h)), toHex(hex(h))) << h;
    }
}

// Each maximal malformed subsequence becomes one U+FFFD (EF BF BD).
TEST(Utf8Decoder, MalformedSequencesAreReplacedNotRejected) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"80", "EF BF BD"},
        {"FE FF", "EF BF BD EF BF BD"},
        {"C0 AF", "EF BF BD EF BF BD"},                          // overlong
        {"E0 80 AF", "EF BF BD EF BF BD EF BF BD"},              // overlong
        {"ED A0 80", "EF BF BD EF BF BD EF BF BD"},              // surrogate
        {"F4 90 80 80", "EF BF BD EF BF BD EF BF BD EF BF BD"},  // above U+10FFFF
        {"E2 82", "EF BF BD"},                                   // cut at the end
        {"F0 9F 98", "EF BF BD"},                                // cut at the end
        {"E2 82 41", "EF BF BD 41"},                             // the breaking byte stays
        {"61 F1 80 80 E1 80 C2 62 80 63 80 BF 64",
         "61 EF BF BD EF BF BD EF BF BD 62 EF BF BD 63 EF BF BD EF BF BD 64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodedHex(hex(c.input)), c.expected) << c.input;
    }
}

// The strict check finds the start of the first sequence the lenient decoder
// would replace.
TEST(Utf8Check, FirstMalformedSequenceStart) {
    struct Case {
        const char* input;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"", std::nullopt},
        {"41 C3 BC E2 82 AC F0 9F 98 80 F4 8F BF BF", std::nullopt},
        {"80", 0},
        {"41 42 FE", 2},
        {"41 C0 AF", 1},     // overlong
        {"41 E0 80 AF", 1},  // overlong
        {"ED A0 80", 0},     // surrogate
        {"F4 90 80 80", 0},  // above U+10FFFF
        {"41 E2 82", 1},     // cut at the end
        {"C3 BC E2 82 41", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstMalformedUtf8(hex(c.input)), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace qr
