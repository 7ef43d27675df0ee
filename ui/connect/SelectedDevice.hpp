#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace qr {

class Device;

// Which device the connect page has selected: its serial and its address text. A row
// is selected when both equal its device's.
struct SelectedDevice {
    // None for a connecting device the engine did not name: such a
    // selection matches no row.
    std::optional<std::int64_t> serial;
    QString address;

    static SelectedDevice of(const Device& device);
    // A device's address as a selection, and the page's rows, write it.
    static QString addressText(const Device& device);
    bool matches(std::int64_t otherSerial, const QString& otherAddress) const {
        return serial == otherSerial && address == otherAddress;
    }
    friend bool operator==(const SelectedDevice&, const SelectedDevice&) = default;
};

}  // namespace qr
