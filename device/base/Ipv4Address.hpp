#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qr {

// A plain IPv4 address. Every text form is dotted decimal, never the
// "::ffff:" mapped form that dual-stack sockets report.
class Ipv4Address {
public:
    constexpr Ipv4Address() = default;
    constexpr explicit Ipv4Address(std::uint32_t value) : value_(value) {}
    constexpr Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
        : value_((std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) |
                 std::uint32_t{d}) {}

    // Host-order value: 10.0.0.1 is 0x0A000001.
    constexpr std::uint32_t value() const { return value_; }

    std::string toString() const;

    // Dotted decimal, optionally in the "::ffff:a.b.c.d" mapped form; anything
    // else gives none.
    static std::optional<Ipv4Address> parse(std::string_view text);

    static constexpr Ipv4Address any() { return Ipv4Address(0U); }
    static constexpr Ipv4Address broadcast() { return Ipv4Address(0xFFFFFFFFU); }
    static constexpr Ipv4Address loopback() { return Ipv4Address(127, 0, 0, 1); }

    friend constexpr bool operator==(Ipv4Address, Ipv4Address) = default;
    friend constexpr auto operator<=>(Ipv4Address, Ipv4Address) = default;

private:
    std::uint32_t value_ = 0;
};

}  // namespace qr
