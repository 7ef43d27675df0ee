/*
 * Converts an address held as a host-order 32-bit value to dotted-decimal text and back. parse
 * drops a leading "::ffff:" and then needs exactly four parts of one to three digits, each 0–255,
 * joined by dots, with nothing after them.
 */
#include "device/base/Ipv4Address.hpp"

namespace qr {

std::string Ipv4Address::toString() const {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(std::to_string((value_ >> shift) & 0xFF));
        if (shift) {
            out.push_back('.');
        }
    }
    return out;
}

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view text) {
    constexpr std::string_view mapped = "::ffff:";
    // The prefix is stripped only when something follows it, so "::ffff:" on its own fails at the
    // first digit check.
    if (text.size() > mapped.size() && text.substr(0, mapped.size()) == mapped) {
        text.remove_prefix(mapped.size());
    }
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        std::uint32_t part = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            part = part * 10 + static_cast<std::uint32_t>(text[i] - '0');
            ++i;
            // Fails on the fourth digit or as soon as the value passes 255, so "0001" and "256"
            // both give none.
            if (++digits > 3 || part > 255) {
                return std::nullopt;
            }
        }
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') {
                return std::nullopt;
            }
            ++i;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return Ipv4Address(value);
}

}  // namespace qr
