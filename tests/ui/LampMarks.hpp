#pragma once

#include <string>

namespace qr::test {

// Lamps in a row as one text, "*" for each lit one and "." for each dark one.
template <typename Lamps>
std::string marks(const Lamps& lamps) {
    std::string out;
    for (const auto& lamp : lamps) {
        out += lamp.lit ? '*' : '.';
    }
    return out;
}

}  // namespace qr::test
