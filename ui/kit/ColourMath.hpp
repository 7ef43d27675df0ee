#pragma once

#include <cstdint>

// Colour arithmetic of the screens, free of Qt so that the build-time picture
// generator draws the colour wheel with the very functions the wheel reads it
// back with. Colours are 32-bit ARGB (0xAARRGGBB, the layout of QRgb).
//
// QColor's HSV is not used: it reports grey as hue -1 and converts through
// 16-bit channels that truncate, so HSV(120, 0.75, 1) would not come back as
// (64, 255, 64).

namespace qr {

using Argb = std::uint32_t;

// Hue in degrees [0, 360); saturation, value and alpha in [0, 1].
struct HsvColour {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
    double alpha = 1.0;

    friend bool operator==(const HsvColour&, const HsvColour&) = default;
};

constexpr Argb argb(int alpha, int red, int green, int blue) {
    return (static_cast<Argb>(alpha & 0xff) << 24) | (static_cast<Argb>(red & 0xff) << 16) |
           (static_cast<Argb>(green & 0xff) << 8) | static_cast<Argb>(blue & 0xff);
}
constexpr int alphaOf(Argb colour) {
    return static_cast<int>((colour >> 24) & 0xff);
}
constexpr int redOf(Argb colour) {
    return static_cast<int>((colour >> 16) & 0xff);
}
constexpr int greenOf(Argb colour) {
    return static_cast<int>((colour >> 8) & 0xff);
}
constexpr int blueOf(Argb colour) {
    return static_cast<int>(colour & 0xff);
}
// The colour with alpha 255.
constexpr Argb opaque(Argb colour) {
    return colour | 0xff000000u;
}

// A fraction 0..1 as an 8-bit channel: x * 255, halves away from zero,
// clamped to 0..255.
int channelFromFraction(double fraction);

// HSV to ARGB by the standard formulas (chroma = value * saturation). A hue
// outside [0, 360) is taken modulo 360, so 360 is red again; saturation,
// value and alpha are clamped to [0, 1].
Argb hsvToArgb(const HsvColour& colour);
Argb hsvToArgb(double hue, double saturation, double value, double alpha = 1.0);

// ARGB to HSV by the standard formulas. Greys (black and white included)
// have hue 0 and saturation 0; black has saturation 0 as well.
HsvColour argbToHsv(Argb colour);

// The colour between `from` and `to` at fraction t: each of alpha, red, green
// and blue mixed linearly, rounded halves away from zero, clamped to 0..255.
// t = 0 gives `from`, t = 1 gives `to`.
Argb lerpArgb(Argb from, Argb to, double t);

// ((a mod b) + b) mod b: never negative for b > 0.
double positiveModulo(double a, double b);
// An angle in turns brought into [0, 1).
double wrapTurn(double turns);

// The colour of the colour wheel at a polar position (angle in turns, 0 at
// the top and growing clockwise; radius as a fraction of the wheel's radius):
// hue = wrapTurn(angle) * 360, saturation = radius clamped to [0, 1], value 1,
// opaque. The wheel's picture is drawn with it and its gesture reads it back.
Argb colourWheelColourAt(double angleTurns, double radius);

}  // namespace qr
