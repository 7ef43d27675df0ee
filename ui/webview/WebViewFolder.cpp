#include "ui/webview/WebViewFolder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "core/UserFolders.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "WebView";

// How the hidden folders beside a folder begin, into which it is moved to be
// removed.
QString asideName(const QFileInfo& folder) {
    return QLatin1Char('.') + folder.fileName() + QStringLiteral("-removed-");
}

bool isBelow(const QString& path, const QString& base) {
    return path.size() > base.size() + 1 && path.startsWith(base + QLatin1Char('/'));
}

// `path` with the symbolic links of the part of it that exists followed.
QString resolved(const QString& path) {
    QString existing = path;
    QString rest;
    QString real = QFileInfo(existing).canonicalFilePath();
    while (real.isEmpty() && existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        rest = QLatin1Char('/') + info.fileName() + rest;
        existing = info.path();
        real = QFileInfo(existing).canonicalFilePath();
    }
    return QDir::cleanPath(real + rest);
}

std::unique_ptr<QTemporaryDir> moveFolderAside(const QFileInfo& info) {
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

bool removeFolderMovedAside(const QFileInfo& info, std::unique_ptr<QTemporaryDir> aside) {
    bool removed = aside ? aside->remove() : QDir(info.absoluteFilePath()).removeRecursively();
    const QDir parent = info.absoluteDir();
    const QStringList leftovers = parent.entryList(
        {asideName(info) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& leftover : leftovers) {
        removed = QDir(parent.filePath(leftover)).removeRecursively() && removed;
    }
    return removed && !QFileInfo::exists(info.absoluteFilePath());
}

}  // namespace

bool isRemovableDataFolder(const QString& folder) {
    if (!QDir::isAbsolutePath(folder)) {
        return false;
    }
    const QString root = QDir::cleanPath(applicationDataFolder());
    const QString path = QDir::cleanPath(folder);
    if (!isBelow(path, root)) {
        return false;
    }
    // Nothing exists below a data folder that does not.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    return realRoot.isEmpty() || isBelow(resolved(path), realRoot);
}

void removeDataFolder(const QString& folder, const std::function<void()>& movedAside) {
    if (!isRemovableDataFolder(folder)) {
        if (movedAside) {
            movedAside();
        }
        logError(tag, "The web view data folder \"" + folder.toStdString() +
                          "\" is not removed: it is not inside the application's data folder");
        return;
    }
    const QFileInfo info(QDir::cleanPath(folder));
    std::unique_ptr<QTemporaryDir> aside = moveFolderAside(info);
    if (movedAside) {
        movedAside();
    }
    if (!removeFolderMovedAside(info, std::move(aside))) {
        logError(tag, "The web view data folder could not be removed completely");
    }
}

}  // namespace qr
