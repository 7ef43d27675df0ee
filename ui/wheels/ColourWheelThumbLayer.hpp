#pragma once

#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

#include "ui/kit/ColourMath.hpp"
#include "ui/wheels/ColourWheelThumbPainter.hpp"
#include "ui/wheels/WheelPolarMath.hpp"

namespace qr {

// The thumb over a wheel: the painter's discs at a polar position of the
// wheel's box, sized by the box's smaller side. The layer may reach past the
// box, so that a thumb on the rim shows whole. Touches pass through it.
class ColourWheelThumbLayer : public QWidget {
    Q_OBJECT

public:
    explicit ColourWheelThumbLayer(QWidget* parent = nullptr);

    // The wheel's box in the layer's coordinates; the whole layer until set.
    void setBox(const QRect& box);

    // Radii as fractions of the box's smaller side, with their colours.
    void setDiscs(std::vector<double> radiusRatios, std::vector<Argb> colours);
    void setPosition(PolarPosition position);
    PolarPosition position() const { return position_; }
    const ColourWheelThumbPainter& painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the painter out for the box and repaints where the thumb was and
    // where it is now, not the whole wheel.
    void relayout();

    QRect box() const;

    std::optional<QRect> box_;
    PolarPosition position_;
    std::vector<double> radiusRatios_;
    ColourWheelThumbPainter painter_;
};

}  // namespace qr
