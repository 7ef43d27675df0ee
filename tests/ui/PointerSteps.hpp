#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "ui/support/UiTest.hpp"

namespace qr::test {

// One pointer driven step by step through the window of `widget`, as the
// platform would (press, moves, release in separate turns), at positions in
// the widget's coordinates. Each step lets the posted events run.
class Pointer {
public:
    explicit Pointer(QWidget& widget) : widget_(widget) {}

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(window(), button, Qt::NoModifier, inWindow(at));
        settle();
    }
    void move(QPoint to) {
        QTest::mouseMove(window(), inWindow(to));
        settle();
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(window(), button, Qt::NoModifier, inWindow(at));
        settle();
    }

private:
    QWindow* window() const { return widget_.window()->windowHandle(); }
    QPoint inWindow(QPoint at) const { return widget_.mapTo(widget_.window(), at); }

    QWidget& widget_;
};

}  // namespace qr::test
