#pragma once

#include <cstdint>
#include <functional>

namespace qr {

// Wall-clock milliseconds since the Unix epoch, rounded down. Message ids are
// taken from it; tests install a fixed clock to make frames deterministic.
std::int64_t wallClockMillis();

using WallClockSource = std::function<std::int64_t()>;
// An empty source restores the system clock.
void setWallClockSource(WallClockSource source);

}  // namespace qr
