/*
 * Draws the temperature ring as a square picture and turns its thumb by drag steps. Each gesture
 * change adds the swept angle to the kept turn, redraws the thumb in the shade under it and
 * reports that shade. Positions coming from the scene set the same turn through
 * TemperatureWheelState, so drags and reports share one angle.
 */
#include "ui/wheels/TemperatureWheel.hpp"

#include <QConicalGradient>
#include <QPainter>

#include <limits>

#include "ui/theme/Theme.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/ColourWheelThumbLayer.hpp"
#include "ui/wheels/SquarePicture.hpp"

namespace qr {

namespace {

class TemperatureRing final : public SquarePicture {
public:
    explicit TemperatureRing(QWidget* parent)
        : SquarePicture(parent, std::numeric_limits<double>::infinity()) {}

protected:
    QImage render(int pixels) const override {
        QImage ring(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        ring.fill(theme::color(theme::transparent));
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double side = pixels;
        const QPointF centre(side / 2.0, side / 2.0);
        // The ring sweeps clockwise from three o'clock: white, warm, white,
        // cool, white. Qt's conical gradient runs the other way round from
        // the same start, so its stops come in the mirrored order.
        QConicalGradient sweep(centre, 0.0);
        sweep.setColorAt(0.0, theme::color(theme::white));
        sweep.setColorAt(0.25, theme::color(theme::coolWhite));
        sweep.setColorAt(0.5, theme::color(theme::white));
        sweep.setColorAt(0.75, theme::color(theme::warmWhite));
        sweep.setColorAt(1.0, theme::color(theme::white));
        painter.setBrush(sweep);
        // The full disc takes the gradient, and the inner disc painted over it leaves the ring.
        // With 400 pixels the inset is 84, so the inner disc is 232 across and the ring band is 84
        // wide.
        painter.drawEllipse(QRectF(0.0, 0.0, side, side));
        const double inset = TemperatureWheel::innerInsetRatio * side;
        painter.setBrush(theme::color(TemperatureWheel::innerColour));
        painter.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
        return ring;
    }
};

}  // namespace

TemperatureWheel::TemperatureWheel(QWidget* parent)
    : WheelView(new TemperatureRing(nullptr), parent) {
    // The pointer's own angle and radius are ignored, so only the swept angle moves the thumb. The
    // sum is passed through wrapTurn as the sweep builds up.
    gestureArea().onChange = [this](double, double, double angleDelta, double) {
        state_.angle = wrapTurn(state_.angle + angleDelta);
        showAngle();
        reportChange(colour());
    };
    // White, at three o'clock.
    setAngleFromPosition(0.0);
}

void TemperatureWheel::setAngleFromPosition(double p) {
    // Unlike a drag this reports nothing, so a move made from a scene report is not sent back to
    // the scene.
    state_.setAngleFromPosition(p);
    showAngle();
}

void TemperatureWheel::showAngle() {
    // The inner disc takes the current shade, so the discs are reset on every turn.
    thumb().setDiscs({ColourWheel::thumbOuterRatio, ColourWheel::thumbInnerRatio},
                     {ColourWheel::thumbRingColour, colour()});
    // The ring runs from radius (0.5 − 0.21) / 0.5 = 0.58 to 1, so 0.79 puts the thumb on its
    // middle.
    thumb().setPosition({state_.angle, thumbRadius});
}

}  // namespace qr
