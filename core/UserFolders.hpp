#pragma once

#include <QString>

namespace qr {

// The program's per-user folders, under the XDG base directories. A base
// directory variable that holds a relative path is ignored, as the base
// directory rules ask, and its default takes its place: otherwise the data,
// and whatever is removed from it, would follow the folder the program was
// started in.

// $XDG_DATA_HOME/quillon-remote, or ~/.local/share/quillon-remote: the
// favourites database and the web view's data.
QString applicationDataFolder();
// $XDG_CONFIG_HOME, or ~/.config.
QString userConfigFolder();

}  // namespace qr
