#include "ui/kit/ColourMath.hpp"

#include <algorithm>
#include <cmath>

namespace qr {

namespace {

// NaN counts as 0 so that no conversion below meets it.
double clampUnit(double x) {
    return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
}

int roundedChannel(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(x, 0.0, 255.0)));
}

}  // namespace

int channelFromFraction(double fraction) {
    return roundedChannel(fraction * 255.0);
}

Argb hsvToArgb(const HsvColour& colour) {
    const double hue = std::isfinite(colour.hue) ? positiveModulo(colour.hue, 360.0) : 0.0;
    const double saturation = clampUnit(colour.saturation);
    const double value = clampUnit(colour.value);
    const double chroma = value * saturation;
    const double sector = hue / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    // (red, green, blue) before the value offset, by the sixth of the circle.
    const double rgb[6][3] = {{chroma, x, 0.0}, {x, chroma, 0.0}, {0.0, chroma, x},
                              {0.0, x, chroma}, {x, 0.0, chroma}, {chroma, 0.0, x}};
    const auto& [r, g, b] = rgb[std::clamp(static_cast<int>(sector), 0, 5)];
    const double m = value - chroma;
    return argb(channelFromFraction(clampUnit(colour.alpha)), channelFromFraction(r + m),
                channelFromFraction(g + m), channelFromFraction(b + m));
}

Argb hsvToArgb(double hue, double saturation, double value, double alpha) {
    return hsvToArgb(HsvColour{hue, saturation, value, alpha});
}

HsvColour argbToHsv(Argb colour) {
    const double r = redOf(colour) / 255.0;
    const double g = greenOf(colour) / 255.0;
    const double b = blueOf(colour) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;

    HsvColour hsv;
    hsv.alpha = alphaOf(colour) / 255.0;
    hsv.value = max;
    hsv.saturation = max > 0.0 ? delta / max : 0.0;
    if (delta > 0.0) {
        double sector = 0.0;
        if (max == r) {
            sector = positiveModulo((g - b) / delta, 6.0);
        } else if (max == g) {
            sector = (b - r) / delta + 2.0;
        } else {
            sector = (r - g) / delta + 4.0;
        }
        hsv.hue = sector * 60.0;
    }
    return hsv;
}

Argb lerpArgb(Argb from, Argb to, double t) {
    const auto mix = [t](int a, int b) { return roundedChannel(a + (b - a) * t); };
    return argb(mix(alphaOf(from), alphaOf(to)), mix(redOf(from), redOf(to)),
                mix(greenOf(from), greenOf(to)), mix(blueOf(from), blueOf(to)));
}

double positiveModulo(double a, double b) {
    return std::fmod(std::fmod(a, b) + b, b);
}

double wrapTurn(double turns) {
    return positiveModulo(turns, 1.0);
}

Argb colourWheelColourAt(double angleTurns, double radius) {
    return hsvToArgb(wrapTurn(angleTurns) * 360.0, clampUnit(radius), 1.0);
}

}  // namespace qr
