/*
 * Adds the lookups that are not plain table reads: the cloud alias, known only for mero1A and
 * mero2A, the sized-fileData flag, and fromText, a search comparing each value's wire text.
 */
#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {

std::optional<std::string_view> DeviceIdentifier::cloudAlias() const {
    switch (*this) {
        case mero1A:
            return "MERO1";
        case mero2A:
            return "MERO2";
        default:
            return std::nullopt;
    }
}

bool DeviceIdentifier::hasSizedFileData() const {
    return *this == pommerix || *this == zelvane;
}

std::optional<DeviceIdentifier> DeviceIdentifier::fromText(std::string_view text) {
    return findFirst([text](const DeviceIdentifier& id) { return id.wireText() == text; });
}

}  // namespace qr
