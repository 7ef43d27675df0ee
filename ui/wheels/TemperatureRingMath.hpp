#pragma once

#include <optional>

#include "ui/kit/ColourMath.hpp"

// The arithmetic of the temperature ring, apart from its widget: its shades,
// the position on its white lines a colour stands for, and where its thumb
// turns for a position.

namespace qr {

// The shade of the temperature ring at an angle in turns: cool at the top,
// white at three and nine o'clock, warm at the bottom; the left half mirrors
// the right.
Argb temperatureColourAt(double angle);
// An angle folded onto the ring's right half: wrapped into [0, 1), then
// mirrored when past half a turn, so it lies in [0, 0.5].
double foldTemperatureAngle(double angle);

// How near a colour lies to the line from white to `end`, in 8-bit channel
// units, and where along it (0 at white, 1 at `end`, clamped).
struct SegmentProjection {
    float distance = 0.0F;
    float t = 0.0F;
};
SegmentProjection projectOnSegment(Argb end, Argb colour);

// The position on the white lines a reported colour stands for: 0..1 from
// white to warm, -1..0 from cool to white; none when it lies farther than
// two channel units from both lines.
std::optional<double> temperaturePositionOf(Argb colour);

// The temperature wheel's turn.
struct TemperatureWheelState {
    double angle = 0.0;

    // Puts the thumb on the ring where position p (-1 cool .. 0 white .. 1
    // warm) shows, on the half of the ring it already is on.
    void setAngleFromPosition(double p);
};

}  // namespace qr
