#pragma once

#include <QString>

#include <optional>

#include "device/base/Ipv4Address.hpp"

namespace qr {

// What the add-device dialog accepts, each matched against the whole text.
// Four decimal parts 0..255 of at most three digits each: "010" is accepted,
// "0010" is not.
inline constexpr const char* ipv4AddressPattern =
    R"(^((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)";
// 1 to 65535 without leading zeros: "0", "65536" and "08080" are refused.
inline constexpr const char* portPattern =
    R"(^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$)";

// The whole text matches: a line break after it does not count as its end.
bool matchesIpv4AddressPattern(const QString& text);
bool matchesPortPattern(const QString& text);

// An address that matches the pattern, each part read as a decimal number
// ("010" is ten, not eight as the usual address parsers read it); none for
// any other text.
std::optional<Ipv4Address> readDialogAddress(const QString& text);
// The address in the form it is kept and shown in: "192.168.001.010" becomes
// "192.168.1.10". A text that does not match comes back as it is.
QString normalisedDialogAddress(const QString& text);
// A port that matches the pattern; none otherwise.
std::optional<int> readDialogPort(const QString& text);

}  // namespace qr
