#pragma once

class QScrollArea;

namespace qr {

class Scheduler;

// Dragging the area's content up and down scrolls it; tiles and other taps
// inside hand their vertical drags up to it.
void scrollOnVerticalDrag(QScrollArea& area, Scheduler& scheduler);

}  // namespace qr
