#pragma once

#include <QString>
#include <QWidget>

#include "ui/scene/VerticalSlider.hpp"

namespace qr {

// The sliders of the Main and Extras tabs: every slider the same size, in
// one row placed the same way on both tabs.
namespace sceneTabLayout {

inline constexpr double sliderHeight = 490;
inline constexpr double trackWidth = 60;
inline constexpr double sideWidth = 40;
inline constexpr double sliderWidth = trackWidth + sideWidth;
// Wide mode: the row starts right of the area the panel's header and tab
// bar take, which shrinks down to its least on a narrow tab.
inline constexpr double rowTopWide = 114;
inline constexpr double emptyAreaWidth = 540;
inline constexpr double leastEmptyAreaWidth = 450;
// Tall mode: the row stands centred under a band across the tab.
inline constexpr double rowTopTall = 54;

// Places `row` (sized already) in `tab` for the layout mode in force.
void placeRow(const QWidget& tab, QWidget& row);

// A slider of the tabs' size in the tabs' colours.
VerticalSlider::Options sliderOptions(QString label, VerticalSliderType type, int maxValue,
                                      QRgb trackColour, bool twoLineLabel, int index = 0);

}  // namespace sceneTabLayout

}  // namespace qr
