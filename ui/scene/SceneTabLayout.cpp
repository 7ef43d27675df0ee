#include "ui/scene/SceneTabLayout.hpp"

#include <algorithm>
#include <cmath>

#include "ui/kit/AppLayout.hpp"

namespace qr::sceneTabLayout {

void placeRow(const QWidget& tab, QWidget& row) {
    const double rowWidth = row.width();
    if (AppLayout::instance().layoutType() == LayoutType::landscapeHorizontal) {
        const double empty =
            std::clamp(tab.width() - rowWidth, leastEmptyAreaWidth, emptyAreaWidth);
        row.move(static_cast<int>(std::lround(empty)), static_cast<int>(rowTopWide));
        return;
    }
    row.move(static_cast<int>(std::lround(std::max(0.0, (tab.width() - rowWidth) / 2))),
             static_cast<int>(rowTopTall));
}

}  // namespace qr::sceneTabLayout
