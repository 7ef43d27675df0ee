#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

#include "ui/wheels/WheelPolarMath.hpp"

namespace qr {

class GestureRecogniser;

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

}  // namespace qr
