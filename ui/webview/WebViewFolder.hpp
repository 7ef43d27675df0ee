#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace qr {

// Moves `folder` at once into a fresh hidden folder beside it: from then on
// nothing can be written into the folder through its path, and whatever was
// put into it up to then moved with it. Null when there is no folder, or when
// it could not be moved.
std::unique_ptr<QTemporaryDir> moveFolderAside(const QString& folder);

// Removes what was moved aside, `folder` itself where it could not be moved,
// and whatever an earlier removal left beside it. False when something stayed.
bool removeFolderMovedAside(const QString& folder, std::unique_ptr<QTemporaryDir> aside);

}  // namespace qr
