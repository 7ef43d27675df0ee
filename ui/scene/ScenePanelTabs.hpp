#pragma once

#include <vector>

#include "device/showmap/Zone.hpp"
#include "ui/scene/PanelTabBar.hpp"

namespace qr {

// The tabs the connected device offers for `scene`, in the order Main,
// Color, Temp°, Extras; every tab without a device. The views are made here
// and handed to the tab bar.
std::vector<PanelTab> buildScenePanelTabs(const ZoneScene& scene);

}  // namespace qr
