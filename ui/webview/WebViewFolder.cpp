#include "ui/webview/WebViewFolder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qr {
namespace {

// How the hidden folders beside a folder begin, into which it is moved to be
// removed.
QString asideName(const QFileInfo& folder) {
    return QLatin1Char('.') + folder.fileName() + QStringLiteral("-removed-");
}

}  // namespace

std::unique_ptr<QTemporaryDir> moveFolderAside(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return nullptr;
    }
    auto aside = std::make_unique<QTemporaryDir>(
        info.absoluteDir().filePath(asideName(info) + QStringLiteral("XXXXXX")));
    if (!aside->isValid() ||
        !QDir().rename(info.absoluteFilePath(), aside->filePath(info.fileName()))) {
        return nullptr;
    }
    return aside;
}

bool removeFolderMovedAside(const QString& folder, std::unique_ptr<QTemporaryDir> aside) {
    bool removed = aside ? aside->remove() : QDir(folder).removeRecursively();
    const QFileInfo info(folder);
    const QDir parent = info.absoluteDir();
    const QStringList leftovers = parent.entryList(
        {asideName(info) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& leftover : leftovers) {
        removed = QDir(parent.filePath(leftover)).removeRecursively() && removed;
    }
    return removed && !QFileInfo::exists(folder);
}

}  // namespace qr
