/*
 * Converts between pointer positions and wheel turns. toPolar measures a point from the centre
 * that layout set, wrapAngleDelta turns two such angles into the step a drag made, and
 * thumbCentreIn maps a turn and radius back to a point in a box.
 */
#include "ui/wheels/WheelPolarMath.hpp"

#include <algorithm>
#include <cmath>

#include "ui/kit/ColourMath.hpp"

namespace qr {

double wrapAngleDelta(double previous, double next) {
    const double from = wrapTurn(previous);
    const double d = wrapTurn(next) - from;
    // Steps of up to a quarter turn are taken as they are. Larger ones go the shorter way round:
    // with turns wrapped into [0, 1), 0.9 to 0.1 gives d = −0.8, p = 0.2 and q = 0.8, so the
    // result is +0.2.
    if (std::fabs(d) <= 0.25) {
        return d;
    }
    const double p = wrapTurn(d + 1.0);
    const double q = wrapTurn(1.0 - d);
    return p > q ? -q : p;
}

void ColourWheelGestureAreaState::layout(double width, double height) {
    centreX = width / 2.0;
    centreY = height / 2.0;
    radius = std::min(width, height) / 2.0;
}

PolarPosition ColourWheelGestureAreaState::toPolar(QPointF at) const {
    const double dx = at.x() - centreX;
    // Screen y grows downward, so it is flipped. atan2(dx, dy) is then 0 straight up and 0.25 to
    // the right, in the range −0.5..0.5.
    const double dy = centreY - at.y();
    const double angle = std::atan2(dx, dy) / radiansPerTurn;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // A zero radius cannot divide, so the point reads as the centre.
    return {angle, radius > 0.0 ? distance / radius : 0.0};
}

QPointF thumbCentreIn(QSizeF box, PolarPosition position) {
    const double half = std::min(box.width(), box.height()) / 2.0;
    const double turn = radiansPerTurn * position.angle;
    return {box.width() / 2.0 + half * position.radius * std::sin(turn),
            box.height() / 2.0 - half * position.radius * std::cos(turn)};
}

}  // namespace qr
