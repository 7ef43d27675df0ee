#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/WheelMath.hpp"

namespace qr {

class GestureRecogniser;

// Concentric filled discs about one centre, later ones over earlier ones: a
// large disc in the ring colour and a smaller one in the fill colour make a
// ringed thumb.
struct ColourWheelThumbPainter {
    QPointF centre;
    std::vector<double> radii;
    std::vector<Argb> colours;

    void paint(QPainter& painter) const;
    // What the discs cover, with a pixel for the anti-aliased edge.
    QRectF bounds() const;
};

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

// Reads free drags over a wheel as polar positions about the centre of its
// box. It lays its content over the whole box and takes every touch on it.
class ColourWheelGestureArea : public QWidget {
    Q_OBJECT

public:
    explicit ColourWheelGestureArea(QWidget* parent = nullptr);

    // Made a child of the area, filling it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    const ColourWheelGestureAreaState& state() const { return state_; }

    std::function<void()> onStart;
    // Angle and radius of the pointer, then their change since the previous
    // report (zero at the start).
    std::function<void(double angle, double radius, double angleDelta, double radiusDelta)>
        onChange;
    // The drag ended or was cancelled, or a touch ended without a drag.
    std::function<void()> onEnd;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void dragStarted(QPointF at);
    void dragMoved(QPointF at);
    void dragEnded();

    ColourWheelGestureAreaState state_;
    GestureRecogniser* gestures_;
    QWidget* content_ = nullptr;
};

// A picture made for one size of its centred square and kept until the size
// changes, so that a moving thumb only redraws a kept pixmap under it.
class SquarePicture : public QWidget {
    Q_OBJECT

public:
    // The square the picture fills: the largest centred in the box, at most
    // `largest` across.
    QRectF square() const;
    // How many times the picture was made, for tests of the caching.
    int renders() const { return renders_; }

protected:
    explicit SquarePicture(QWidget* parent, double largest);
    // The picture for a square of `pixels` device pixels across.
    virtual QImage render(int pixels) const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    double largest_;
    QPixmap drawn_;
    int drawnPixels_ = 0;
    int renders_ = 0;
};

// What both wheels are made of: a picture in a square box that takes the
// drags, and a thumb over it. The widget is the box with a margin round it,
// into which a thumb on the rim reaches; the margin takes no touches.
class WheelView : public QWidget {
    Q_OBJECT

public:
    // Holds the thumb of a wheel box of up to 400 across (0.07 of the side
    // and the anti-aliased edge).
    static constexpr int thumbMargin = 30;

    // The wheel's box, in the widget's coordinates.
    QRect box() const;
    // The geometry that puts a wheel's box at `box`, margin and all.
    static QRect geometryFor(const QRect& box);

    ColourWheelGestureArea& gestureArea() const { return *area_; }
    ColourWheelThumbLayer& thumb() const { return *thumb_; }
    const SquarePicture& picture() const { return *picture_; }

    // A drag began, picked a colour, ended or was given up.
    std::function<void()> onStart;
    std::function<void(Argb colour)> onChange;
    std::function<void()> onEnd;

protected:
    // Takes `picture` as the box's content. The wheel itself reads the drag's
    // changes; its start and end are passed on as they come.
    WheelView(SquarePicture* picture, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void reportChange(Argb colour);

private:
    ColourWheelGestureArea* area_;
    SquarePicture* picture_;
    ColourWheelThumbLayer* thumb_;
};

// The colour wheel: hue around it from red at the top, clockwise, saturation
// outward from white at the centre, at full value. A drag picks the colour
// under the pointer; the thumb shows the wheel's colour unless it is too dark
// to lie on the wheel.
class ColourWheel : public WheelView {
    Q_OBJECT

public:
    static constexpr Argb thumbRingColour = theme::wheelThumbRing;
    static constexpr double thumbOuterRatio = 0.07;
    static constexpr double thumbInnerRatio = 0.055;
    // Below this HSV value the colour shows no thumb.
    static constexpr double thumbMinimumValue = 0.1;
    static constexpr auto picturePath = ":/assets/images/rc_colour_circle.png";

    explicit ColourWheel(QWidget* parent = nullptr);

    Argb colour() const { return colour_; }
    // The colour shown, as the owner's rebuild hands it over.
    void setColour(Argb colour);
    bool thumbShown() const;

private:
    void showColour();

    Argb colour_ = theme::white;
};

}  // namespace qr
