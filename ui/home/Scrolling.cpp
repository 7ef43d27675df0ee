/*
 * Attaches a vertical drag recogniser to a scroll area's content and moves the vertical bar
 * against each drag step; an area without content gets none.
 */
#include "ui/home/Scrolling.hpp"

#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

void scrollOnVerticalDrag(QScrollArea& area, Scheduler& scheduler) {
    QWidget* content = area.widget();
    if (content == nullptr) {
        return;
    }
    auto* scrolling = new GestureRecogniser(
        *content, GestureRecogniser::Options{.drag = DragKind::vertical}, scheduler);
    QScrollBar* bar = area.verticalScrollBar();
    scrolling->onDragUpdate = [bar](const DragEvent& drag) {
        // A delta of +12 lowers the value by 12.
        bar->setValue(bar->value() - static_cast<int>(std::lround(drag.delta.y())));
    };
}

}  // namespace qr
