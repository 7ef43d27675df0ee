#include "core/UserFolders.hpp"

#include <QDir>

namespace qr {
namespace {

QString baseFolder(const char* variable, const char* defaultUnderHome) {
    const QString set = QDir::cleanPath(qEnvironmentVariable(variable));
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) {
        return set;
    }
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(defaultUnderHome));
}

}  // namespace

QString applicationDataFolder() {
    return QDir::cleanPath(baseFolder("XDG_DATA_HOME", ".local/share") +
                           QStringLiteral("/quillon-remote"));
}

QString userConfigFolder() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace qr
