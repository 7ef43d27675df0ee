#pragma once

#include <QPointF>
#include <QSizeF>

// Where a pointer lies around a wheel and how far it turned, apart from the
// wheels' widgets.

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

}  // namespace qr
