#pragma once

#include <QWidget>

#include "ui/scene/VerticalSlider.hpp"

namespace qr {

// The track: the picture, the filled part and the marker under a rounded
// clip. It takes the vertical drags.
class VerticalSlider::Track : public QWidget {
public:
    explicit Track(VerticalSlider& slider);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VerticalSlider& slider_;
};

}  // namespace qr
