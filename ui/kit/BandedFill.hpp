#pragma once

#include <QBrush>
#include <QRect>

class QPainter;

namespace qr {

// painter.fillRect(area, brush) with the same pixels, kept on the painting
// thread. The raster engine shares a fill of more than about a hundred rows
// that is not a plain copy of one opaque colour (a gradient, a translucent
// colour) out among a pool of threads, which it starts at its first such
// fill: seven threads at start-up for one page background. Filled in bands of
// fewer device rows, each row is blended as in the single fill (a gradient
// still spans the whole area). Under a transform that does not keep whole
// rows whole, one fill.
void fillInBands(QPainter& painter, const QRect& area, const QBrush& brush);

}  // namespace qr
