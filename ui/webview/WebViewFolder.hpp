#pragma once

#include <QString>

#include <functional>

namespace qr {

// Whether `folder` may be removed: an absolute path inside the application's
// data folder (not that folder itself), also once the symbolic links on its
// way, its own name among them, are followed. An empty or relative path never
// may: it would be taken from the folder the program was started in.
bool isRemovableDataFolder(const QString& folder);

// Removes `folder`, with whatever an earlier removal left beside it, when it
// may be removed; logs what it refused or could not remove. First the folder
// is moved at once into a fresh hidden folder beside it: from then on nothing
// can be written into it through its path, and whatever was put into it up to
// then moved with it. `movedAside` runs then (also when the folder is refused,
// missing or could not be moved), before anything is removed.
void removeDataFolder(const QString& folder, const std::function<void()>& movedAside = {});

}  // namespace qr
