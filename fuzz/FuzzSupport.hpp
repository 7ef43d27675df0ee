#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the fuzzers share. Each fuzzer defines only LLVMFuzzerTestOneInput;
// the start-up hook, which silences every log, is in FuzzSupport.cpp.
namespace qr::fuzz {

// Stops the run with an input to keep when a decoder breaks a promise that
// the sanitizers cannot see.
void check(bool condition);

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Runs `decode`; the exception its decoder documents is one of its normal
// outcomes, while any other escapes and fails the run.
template <typename Documented, typename Decode>
void refusalAllowed(Decode&& decode) {
    try {
        decode();
    } catch (const Documented&) {
    }
}

}  // namespace qr::fuzz
