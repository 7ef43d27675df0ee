#pragma once

#include <QWidget>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/TemperatureRingMath.hpp"
#include "ui/wheels/WheelView.hpp"

namespace qr {

// The ring of white shades: white at three o'clock, warm at six, white at
// nine, cool at twelve. A drag turns the thumb by the angle the pointer
// sweeps about the centre (it does not jump to the pointer) and reports the
// shade under the thumb.
class TemperatureWheel : public WheelView {
    Q_OBJECT

public:
    static constexpr Argb innerColour = theme::temperatureWheelInner;
    // The inner disc leaves this much of the side on every edge for the ring.
    static constexpr double innerInsetRatio = 0.21;
    // The middle of the ring, as a fraction of the wheel's radius.
    static constexpr double thumbRadius = 0.79;

    explicit TemperatureWheel(QWidget* parent = nullptr);

    const TemperatureWheelState& state() const { return state_; }
    double angle() const { return state_.angle; }
    // The shade under the thumb.
    Argb colour() const { return temperatureColourAt(state_.angle); }
    void setAngleFromPosition(double p);

private:
    void showAngle();

    TemperatureWheelState state_;
};

}  // namespace qr
