#pragma once

#include <QString>

#include <string_view>

namespace qr {

// Text crosses between the standard library and Qt as UTF-8: toQString takes
// a std::string or a view of one in, QString::toStdString takes it back out.
inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qr
