#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "core/UserFolders.hpp"

namespace qr::test {

// A fresh folder inside the application's data folder, the only place the
// web view's data is ever removed from; it goes with its contents.
class TestDataFolder {
public:
    TestDataFolder() : folder_(nameInDataFolder()) {}

    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    static QString nameInDataFolder() {
        QDir().mkpath(applicationDataFolder());
        return applicationDataFolder() + QStringLiteral("/test-XXXXXX");
    }

    QTemporaryDir folder_;
};

}  // namespace qr::test
