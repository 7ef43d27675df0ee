#include "core/UserFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace qr {
namespace {

// The variable's value when it is an absolute path, cleaned; else empty.
QString absoluteEnvironmentFolder(const char* variable) {
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// $HOME when absolute, else the account's home; empty when neither is.
QString userHomeFolder() {
    QString home = absoluteEnvironmentFolder("HOME");
    if (home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) {
            home = QFile::decodeName(entry->pw_dir);
        }
    }
    return QDir::isAbsolutePath(home) ? QDir::cleanPath(home) : QString();
}

QString baseFolder(const char* variable, const char* defaultUnderHome) {
    const QString set = absoluteEnvironmentFolder(variable);
    if (!set.isEmpty()) {
        return set;
    }
    const QString home = userHomeFolder();
    return home.isEmpty()
               ? QString()
               : QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(defaultUnderHome));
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
