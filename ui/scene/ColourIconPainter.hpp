#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace qr {

// The Main tab's colour icon on a canvas of `size` (in logical pixels): two
// posts joined at the top and, in the middle of the join, a disc of
// `discColour` in a ring. The disc reaches 10 pixels above and around the
// point (0.5 w, 0.1 h), so the canvas gives it room there.
struct ColourIconPainter {
    QColor discColour;

    void paint(QPainter& painter, QSizeF size) const;
};

}  // namespace qr
