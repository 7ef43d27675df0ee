#include "core/AppVersionInfo.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "Version.hpp"

namespace qr {

namespace {

std::optional<std::string> nonEmpty(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

AppVersionInfo::Texts AppVersionInfo::embedded() {
    return Texts{nonEmpty(appVersion), nonEmpty(appBuildNumber)};
}

AppVersionInfo::AppVersionInfo(Reader reader) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       alive_.guard([this, reader = std::move(reader)] {
                           if (reader) {
                               texts_ = reader();
                           }
                           read_ = true;
                       }));
}

}  // namespace qr
