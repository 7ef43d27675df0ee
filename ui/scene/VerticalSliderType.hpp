#pragma once

namespace qr {

// The three kinds of value a vertical slider shows; the top of the track is
// always the largest value.
enum class VerticalSliderType { fractional, hue, saturation };

}  // namespace qr
