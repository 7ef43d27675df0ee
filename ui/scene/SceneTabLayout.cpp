/*
 * Shared placement and slider settings for the Main and Extras tabs. placeRow moves a row that is
 * already sized, and sliderOptions fills a VerticalSlider::Options with the shared dimensions.
 */
#include "ui/scene/SceneTabLayout.hpp"

#include <algorithm>
#include <cmath>

#include "ui/kit/AppLayout.hpp"
#include "ui/theme/Theme.hpp"

namespace qr::sceneTabLayout {

void placeRow(const QWidget& tab, QWidget& row) {
    const double rowWidth = row.width();
    if (AppLayout::instance().layoutType() == LayoutType::landscapeHorizontal) {
        // In wide mode x is the space left over beside the row, clamped to 450 to 540: a 1100-wide
        // tab with a 400-wide row gives 700, clamped to 540; an 800-wide tab gives 400, raised to
        // 450.
        const double empty =
            std::clamp(tab.width() - rowWidth, leastEmptyAreaWidth, emptyAreaWidth);
        row.move(static_cast<int>(std::lround(empty)), static_cast<int>(rowTopWide));
        return;
    }
    // In tall mode the row is centred and never starts left of 0; a 300-wide tab with a 400-wide
    // row puts it at x = 0.
    row.move(static_cast<int>(std::lround(std::max(0.0, (tab.width() - rowWidth) / 2))),
             static_cast<int>(rowTopTall));
}

VerticalSlider::Options sliderOptions(QString label, VerticalSliderType type, int maxValue,
                                      QRgb trackColour, bool twoLineLabel, int index) {
    VerticalSlider::Options options;
    options.label = std::move(label);
    options.height = sliderHeight;
    options.width = trackWidth;
    options.sideWidth = sideWidth;
    options.maxValue = maxValue;
    options.index = index;
    options.type = type;
    // The track colour is resolved through the theme from the QRgb key given.
    options.trackColour = theme::color(trackColour);
    options.twoLineLabel = twoLineLabel;
    return options;
}

}  // namespace qr::sceneTabLayout
