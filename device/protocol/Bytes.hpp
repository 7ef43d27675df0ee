#pragma once

#include <cstdint>
#include <vector>

namespace qr {

using Bytes = std::vector<std::uint8_t>;

}  // namespace qr
