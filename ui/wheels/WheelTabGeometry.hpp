#pragma once

#include <QRect>
#include <QSize>

#include "ui/kit/AppLayout.hpp"

namespace qr {

// Where a wheel tab puts its wheel and its palette in an area of the page.
struct WheelTabGeometry {
    QRect wheel;
    QRect palette;
};

// The two arrangements of a wheel tab. Tall windows: a centred column of the
// wheel over the palette. Short windows: the palette low on the left, under
// the panel's header, and the wheel beside it. Each part shrinks only when
// the area is too small for it.
WheelTabGeometry wheelTabGeometry(QSize area, LayoutType mode);

}  // namespace qr
