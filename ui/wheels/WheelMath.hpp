#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

#include "ui/kit/ColourMath.hpp"

// The arithmetic of the two wheels, apart from their widgets: where a pointer
// lies around a wheel, how far it turned, and the shades of the temperature
// ring.

namespace qr {

// A whole turn in radians, to the digits the wheels have always used.
inline constexpr double radiansPerTurn = 6.28318530717958;

// A point around a wheel's centre.
struct PolarPosition {
    // Turns: 0 at the top, growing clockwise.
    double angle = 0.0;
    // Distance from the centre as a fraction of half the wheel's smaller side.
    double radius = 0.0;

    friend bool operator==(const PolarPosition&, const PolarPosition&) = default;
};

// The shortest signed turn from angle `previous` to angle `next` (both in
// turns, any range). Exactly half a turn counts as +0.5.
double wrapAngleDelta(double previous, double next);

// What a wheel's gesture area keeps between two pointer reports.
struct ColourWheelGestureAreaState {
    double centreX = 0.0;
    double centreY = 0.0;
    double radius = 1.0;
    double lastAngle = 0.0;
    double lastRadius = 0.0;

    // The area's box changed.
    void layout(double width, double height);
    // A pointer position in the area's coordinates. An area without size
    // reads every point as its centre.
    PolarPosition toPolar(QPointF at) const;
};

// The centre of a wheel's thumb in a box: `position` measured from the box's
// centre in half its smaller side.
QPointF thumbCentreIn(QSizeF box, PolarPosition position);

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
