#pragma once

#include <functional>

#include "device/showmap/Zone.hpp"

class QWidget;

namespace qr {

// Opens the scene panel of `scene` over the page that holds `context`, on
// the tab remembered in the preferences (the first when none is remembered,
// the settings are not loaded, or the remembered one is not offered).
// `onTabChanged` (may be empty) hears every tab the user selects;
// `onRefresh` (may be empty) runs when the panel is left by its back
// control, and not when the shell closes every page. Both run on later turns:
// the opener passes them guarded by its own page state.
void openScenePanel(QWidget& context, const ZoneScene& scene,
                    std::function<void(int tab)> onTabChanged, std::function<void()> onRefresh);

}  // namespace qr
