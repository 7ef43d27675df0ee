#pragma once

#include <QString>

namespace qr {

class AppStateNotifiers;

// The title of the pages that show the connected device: its name, or "No
// device connected" while none is current (or the current one has no name).
QString currentDeviceTitle(const AppStateNotifiers& notifiers);

}  // namespace qr
