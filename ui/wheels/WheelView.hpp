#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

#include "ui/kit/ColourMath.hpp"

namespace qr {

class ColourWheelGestureArea;
class ColourWheelThumbLayer;
class SquarePicture;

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

}  // namespace qr
