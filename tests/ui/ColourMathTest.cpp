#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/kit/ColourMath.hpp"

namespace qr {
namespace {

std::string hex(Argb colour) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", colour);
    return text;
}

struct HsvCase {
    double hue, saturation, value, alpha;
    Argb expected;
};

TEST(ColourMath, HsvToArgbByTheStandardFormulas) {
    const HsvCase cases[] = {
        // The saturation slider's case: chroma 0.75 leaves 0.25 * 255 = 63.75.
        {120, 0.75, 1, 1, 0xFF40FF40},
        {0, 1, 1, 1, 0xFFFF0000},
        {60, 1, 1, 1, 0xFFFFFF00},
        {120, 1, 1, 1, 0xFF00FF00},
        {180, 1, 1, 1, 0xFF00FFFF},
        {240, 1, 1, 1, 0xFF0000FF},
        {300, 1, 1, 1, 0xFFFF00FF},
        // The hue track's top row and a hue from the other side wrap round.
        {360, 1, 1, 1, 0xFFFF0000},
        {-120, 1, 1, 1, 0xFF0000FF},
        {30, 0.5, 0.8, 1, 0xFFCC9966},
        {200, 0, 1, 1, 0xFFFFFFFF},
        {200, 0, 0, 1, 0xFF000000},
        // Halves go away from zero: 127.5 becomes 128, in colour and alpha.
        {200, 0, 0.5, 1, 0xFF808080},
        {90, 1, 1, 1, 0xFF80FF00},
        {0, 1, 1, 0.5, 0x80FF0000},
        // Out of range saturation, value and alpha are clamped.
        {0, 2, 1.5, -1, 0x00FF0000},
    };
    for (const HsvCase& c : cases) {
        EXPECT_EQ(hex(hsvToArgb(c.hue, c.saturation, c.value, c.alpha)), hex(c.expected))
            << "HSV(" << c.hue << ", " << c.saturation << ", " << c.value << ", " << c.alpha << ")";
        EXPECT_EQ(hex(hsvToArgb(HsvColour{c.hue, c.saturation, c.value, c.alpha})),
                  hex(c.expected));
    }
}

struct ArgbCase {
    Argb colour;
    HsvColour expected;
};

TEST(ColourMath, ArgbToHsvGivesGreysHueZero) {
    const ArgbCase cases[] = {
        {0xFF40FF40, {120, 191.0 / 255, 1, 1}},
        {0xFFFF0000, {0, 1, 1, 1}},
        {0xFF00FF00, {120, 1, 1, 1}},
        {0xFF0000FF, {240, 1, 1, 1}},
        {0xFFFF00FF, {300, 1, 1, 1}},
        {0xFFCC9966, {30, 0.5, 0.8, 1}},
        // Just short of red again from the other side: below 360.
        {0xFFFF0001, {360 - 60.0 / 255, 1, 1, 1}},
        // Greys: hue 0 (not "undefined"), saturation 0.
        {0xFF000000, {0, 0, 0, 1}},
        {0xFFFFFFFF, {0, 0, 1, 1}},
        {0xFF808080, {0, 0, 128.0 / 255, 1}},
        {0x80FF0000, {0, 1, 1, 128.0 / 255}},
        {0x00000000, {0, 0, 0, 0}},
    };
    for (const ArgbCase& c : cases) {
        const HsvColour hsv = argbToHsv(c.colour);
        SCOPED_TRACE(hex(c.colour));
        EXPECT_NEAR(hsv.hue, c.expected.hue, 1e-9);
        EXPECT_NEAR(hsv.saturation, c.expected.saturation, 1e-9);
        EXPECT_NEAR(hsv.value, c.expected.value, 1e-9);
        EXPECT_NEAR(hsv.alpha, c.expected.alpha, 1e-9);
    }
}

TEST(ColourMath, EveryColourComesBackFromHsvUnchanged) {
    int checked = 0;
    for (int r = 0; r <= 255; r += 5) {
        for (int g = 0; g <= 255; g += 5) {
            for (int b = 0; b <= 255; b += 5) {
                for (const int a : {0, 128, 255}) {
                    const Argb colour = argb(a, r, g, b);
                    const HsvColour hsv = argbToHsv(colour);
                    ASSERT_GE(hsv.hue, 0.0);
                    ASSERT_LT(hsv.hue, 360.0);
                    ASSERT_EQ(hex(hsvToArgb(hsv)), hex(colour));
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 52 * 52 * 52 * 3);
}

TEST(ColourMath, HsvComesBackFromArgbForFullColours) {
    for (int hue = 0; hue < 360; hue += 15) {
        const HsvColour back = argbToHsv(hsvToArgb(hue, 1, 1));
        EXPECT_NEAR(back.hue, hue, 360.0 / 255 / 6) << hue;
        EXPECT_EQ(back.saturation, 1.0);
        EXPECT_EQ(back.value, 1.0);
    }
}

struct LerpCase {
    Argb from, to;
    double t;
    Argb expected;
};

TEST(ColourMath, InterpolationMixesEachChannel) {
    const LerpCase cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0, 0xFF000000},
        {0xFF000000, 0xFFFFFFFF, 1, 0xFFFFFFFF},
        // 127.5 either way round is 128.
        {0xFF000000, 0xFFFFFFFF, 0.5, 0xFF808080},
        {0xFFFFFFFF, 0xFF000000, 0.5, 0xFF808080},
        {0x00000000, 0xFF102030, 0.5, 0x80081018},
        // The splash ring half way, and the cool white half way to white.
        {0xFFB7A6C0, 0xFF1A161C, 0, 0xFFB7A6C0},
        {0xFFB7A6C0, 0xFF1A161C, 0.5, 0xFF695E6E},
        {0xFFB7A6C0, 0xFF1A161C, 1, 0xFF1A161C},
        {0xFFE7F8FF, 0xFFFFFFFF, 0.5, 0xFFF3FCFF},
        {0xFFFFFFFF, 0xFFFFEFC1, 0.25, 0xFFFFFBF0},
    };
    for (const LerpCase& c : cases) {
        EXPECT_EQ(hex(lerpArgb(c.from, c.to, c.t)), hex(c.expected))
            << hex(c.from) << " to " << hex(c.to) << " at " << c.t;
    }
}

TEST(ColourMath, WheelColourIsHueByAngleAndSaturationByRadius) {
    EXPECT_DOUBLE_EQ(wrapTurn(-0.25), 0.75);
    EXPECT_DOUBLE_EQ(wrapTurn(1.0), 0.0);
    EXPECT_DOUBLE_EQ(wrapTurn(2.5), 0.5);
    EXPECT_DOUBLE_EQ(positiveModulo(-7, 3), 2.0);

    struct {
        double angle, radius;
        Argb expected;
    } const cases[] = {
        {0, 1, 0xFFFF0000},      // the top
        {0.25, 1, 0xFF80FF00},   // the right: hue 90
        {0.5, 1, 0xFF00FFFF},    // the bottom: hue 180
        {-0.25, 1, 0xFF8000FF},  // the left, as the gesture reports it: hue 270
        {0.5, 2, 0xFF00FFFF},    // beyond the rim: saturation 1
        {0.3, 0, 0xFFFFFFFF},    // the centre
        {0, 0.25, 0xFFFFBFBF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(colourWheelColourAt(c.angle, c.radius)), hex(c.expected))
            << c.angle << ", " << c.radius;
    }
}

}  // namespace
}  // namespace qr
