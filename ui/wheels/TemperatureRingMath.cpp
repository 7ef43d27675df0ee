/*
 * Maps angles on the temperature ring to shades of white, and colours back to positions. Folded
 * angles run from cool white at 0, through white at 0.25, to warm white at 0.5. A colour is placed
 * by projecting it in RGB space onto the white-to-warm and white-to-cool segments. This gives a
 * position from −1 (cool) to 1 (warm), which setAngleFromPosition turns back into an angle.
 */
#include "ui/wheels/TemperatureRingMath.hpp"

#include <algorithm>
#include <cmath>

#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

struct Vector3 {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;

    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3 cross(const Vector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float length() const { return std::sqrt(dot(*this)); }
};

Vector3 channels(Argb colour) {
    return {static_cast<float>(redOf(colour)), static_cast<float>(greenOf(colour)),
            static_cast<float>(blueOf(colour))};
}

// Farther than this from both white lines, a reported colour is no shade of
// white the ring shows.
constexpr float nearWhiteLine = 2.0F;

}  // namespace

double foldTemperatureAngle(double angle) {
    const double x = wrapTurn(angle);
    // Angles mirror about half a turn, so 0.3 and 0.7 give the same colour.
    return x >= 0.5 ? 1.0 - x : x;
}

Argb temperatureColourAt(double angle) {
    const double x = foldTemperatureAngle(angle);
    if (x >= 0.25) {
        return lerpArgb(theme::white, theme::warmWhite, (x - 0.25) * 4.0);
    }
    return lerpArgb(theme::coolWhite, theme::white, x * 4.0);
}

SegmentProjection projectOnSegment(Argb end, Argb colour) {
    const Vector3 a = channels(theme::white);
    const Vector3 b = channels(end);
    const Vector3 p = channels(colour);
    const Vector3 ab = b - a;
    const float lengthSquared = ab.dot(ab);
    // A line of no length (an end that is white itself) has only its point.
    if (lengthSquared == 0.0F) {
        return {(p - a).length(), 0.0F};
    }
    // For a segment from (0,0,0) to (10,0,0) and p = (5,3,0), t is 0.5. The cross product has
    // length 30, so the distance is 30 / 10 = 3.
    const float t = (p - a).dot(ab) / lengthSquared;
    float distance = 0.0F;
    if (t < 0.0F) {
        distance = (p - a).length();
    } else if (t > 1.0F) {
        distance = (p - b).length();
    } else {
        distance = (p - a).cross(p - b).length() / std::sqrt(lengthSquared);
    }
    return {distance, std::clamp(t, 0.0F, 1.0F)};
}

std::optional<double> temperaturePositionOf(Argb colour) {
    const SegmentProjection warm = projectOnSegment(theme::warmWhite, colour);
    const SegmentProjection cool = projectOnSegment(theme::coolWhite, colour);
    std::optional<double> position;
    if (warm.distance < nearWhiteLine) {
        position = warm.t;
    }
    // Cool wins only when it is strictly closer, so a tie keeps the warm position. A colour near
    // neither line gives no position.
    if (cool.distance < nearWhiteLine && cool.distance < warm.distance) {
        position = -static_cast<double>(cool.t);
    }
    return position;
}

void TemperatureWheelState::setAngleFromPosition(double p) {
    // Positions −1, 0 and 1 give angles 0, 0.25 and 0.5. The mirrored angle 1 − c shows the same
    // colour, and whichever of the two is nearer the current angle is kept.
    const double c = (p + 1.0) * 0.5 / 2.0;
    const double mirrored = 1.0 - c;
    angle = std::fabs(mirrored - angle) < std::fabs(c - angle) ? mirrored : c;
}

}  // namespace qr
