#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <optional>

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

// How many pixels of `window`'s `area` its screen shows otherwise than a
// fresh paint of the window draws them: what partial repaints left behind.
// None where the screen's grabs are not in device pixels (the offscreen
// screen at a pixel ratio other than 1).
inline std::optional<int> shownUnlikeAFreshPaint(QWidget& window, const QRect& area) {
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QImage fresh = window.grab().toImage();
    if (screen.isNull() || screen.size() != fresh.size()) {
        return std::nullopt;
    }
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            differing += screen.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

}  // namespace qr::test
