/*
 * Places a wheel tab's wheel and palette from the page size and layout mode, using fixed gaps and
 * largest sizes. Each box is cut to the space left so that no width or height goes negative.
 */
#include "ui/wheels/WheelTabGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace qr {

namespace {

constexpr int wheelLargest = 400;
constexpr int paletteLargestWidth = 272;
constexpr int paletteLargestHeight = 124;

// Tall windows.
constexpr int columnTopGap = 51;
constexpr int wheelToPaletteGap = 30;

// Short windows.
constexpr double paletteColumnWidth = 475;
constexpr double paletteColumnNarrowest = 450;
constexpr int paletteColumnTop = 390;
constexpr double paletteLeftInset = 70;
constexpr double paletteRightInset = 142.5;
constexpr int wheelTop = 122;

// Floors, then clamps, so a negative space gives a zero width.
int atLeastZero(double x) {
    return std::max(0, static_cast<int>(std::floor(x)));
}

}  // namespace

WheelTabGeometry wheelTabGeometry(QSize area, LayoutType mode) {
    const int w = area.width();
    const int h = area.height();
    WheelTabGeometry geometry;
    if (mode == LayoutType::landscapeHorizontal) {
        // The wheel's column starts where a full wheel still fits on the right, within 450..475.
        // At w = 1000 it is 475, the palette is min(272, floor(262.5)) = 262 wide, and the wheel
        // starts at x 475.
        const double column = std::clamp(w - static_cast<double>(wheelLargest),
                                         paletteColumnNarrowest, paletteColumnWidth);
        const int paletteWidth = std::min(
            paletteLargestWidth, atLeastZero(column - paletteLeftInset - paletteRightInset));
        const int paletteHeight = std::min(paletteLargestHeight, std::max(0, h - paletteColumnTop));
        geometry.palette = QRect(static_cast<int>(paletteLeftInset), paletteColumnTop, paletteWidth,
                                 paletteHeight);
        const int wheelLeft = static_cast<int>(std::lround(column));
        // With h = 600, the side is min(400, 1000 − 475, 600 − 122) = 400.
        const int side =
            std::min({wheelLargest, std::max(0, w - wheelLeft), std::max(0, h - wheelTop)});
        geometry.wheel = QRect(wheelLeft, wheelTop, side, side);
        return geometry;
    }
    // The column of tall windows (also whatever comes before the first mode).
    const int paletteWidth = std::min(paletteLargestWidth, w);
    // The wheel gets what remains after the top gap, the gap and a full palette. At 360 × 700,
    // side = min(400, 360, 495) = 360 at x 0.
    const int side =
        std::min({wheelLargest, w,
                  std::max(0, h - columnTopGap - wheelToPaletteGap - paletteLargestHeight)});
    geometry.wheel = QRect((w - side) / 2, columnTopGap, side, side);
    // For 360 × 700 this gives a palette top of 51 + 360 + 30 = 441, with the palette at x 44 and
    // 124 high.
    const int paletteTop = columnTopGap + side + wheelToPaletteGap;
    geometry.palette = QRect((w - paletteWidth) / 2, paletteTop, paletteWidth,
                             std::min(paletteLargestHeight, std::max(0, h - paletteTop)));
    return geometry;
}

}  // namespace qr
