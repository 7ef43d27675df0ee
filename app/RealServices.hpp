#pragma once

#include <QString>

#include "core/AppServices.hpp"

namespace qr {

// The program's own services: the connection engine behind the agent, the
// cloud account with the web view window (in the web view helper at
// `webViewHelper`, started when a window first opens), the favourites
// database in the per-user application folder, the preferences file and the
// OS secret store.
AppServices::Makers realServiceMakers(QString webViewHelper);

}  // namespace qr
