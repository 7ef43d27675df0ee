#pragma once

#include <QPoint>

#include <functional>

#include "ui/PointerSteps.hpp"
#include "ui/scene/VerticalSlider.hpp"

namespace qr::test {

// Down on `slider`'s track at `fromY`, past the gesture slop by 20 pixels in
// the direction of `by` (where the drag starts), then `by` pixels further in
// `steps` moves; `whileDown` runs before the release.
inline void dragTrack(VerticalSlider& slider, int fromY, int by, int steps = 4,
                      const std::function<void()>& whileDown = {}) {
    Pointer pointer(slider.track());
    const int x = slider.track().width() / 2;
    const int startY = fromY + (by < 0 ? -20 : 20);
    pointer.press({x, fromY});
    pointer.move({x, startY});
    for (int i = 1; i <= steps; ++i) {
        pointer.move({x, startY + by * i / steps});
    }
    if (whileDown) {
        whileDown();
    }
    pointer.release({x, startY + by});
}

}  // namespace qr::test
