#include "core/Preferences.hpp"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "core/UserFolders.hpp"
#include "device/base/QtText.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr std::string_view tag = "Preferences";

std::string statusText(QSettings::Status status) {
    switch (status) {
        case QSettings::NoError:
            return "NoError";
        case QSettings::AccessError:
            return "AccessError";
        case QSettings::FormatError:
            return "FormatError";
    }
    return "unknown status";
}

// One write: set or remove, then sync, so the file on disk is current when the
// call returns.
template <typename Change>
bool writeAndSync(const QString& file, std::string_view key, Change change) {
    // QSettings takes the empty key for the whole file: removing it would
    // clear every preference.
    if (key.empty()) {
        logError(tag, "Refusing to write a preference without a key");
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    change(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        logError(tag, "Unable to write " + std::string(key) + " to " + file.toStdString(),
                 statusText(settings.status()));
        return false;
    }
    return true;
}

QStringList toQStringList(const std::vector<std::string>& values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& item : values) {
        list.append(toQString(item));
    }
    return list;
}

QVariant readValue(const QString& file, std::string_view key) {
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(toQString(key));
}

std::optional<std::vector<std::string>> toStringList(const QVariant& value) {
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QStringList) {
        return std::nullopt;
    }
    const QStringList items = value.toStringList();
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(items.size()));
    for (const QString& item : items) {
        out.push_back(item.toStdString());
    }
    return out;
}

}  // namespace

QString Preferences::defaultFile() {
    return QDir::cleanPath(userConfigFolder() + QStringLiteral("/quillon-remote/preferences.ini"));
}

Preferences::Preferences(QString file) : file_(std::move(file)) {}

std::optional<bool> Preferences::readBool(std::string_view key) const {
    const QVariant value = readValue(file_, key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QStringLiteral("true")) {
            return true;
        }
        if (text == QStringLiteral("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Preferences::readString(std::string_view key) const {
    const QVariant value = readValue(file_, key);
    if (value.typeId() == QMetaType::QString) {
        return value.toString().toStdString();
    }
    // Written as a text in this run but still in QSettings' cache as a list of one.
    if (value.typeId() == QMetaType::QStringList && value.toStringList().size() == 1) {
        return value.toStringList().front().toStdString();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> Preferences::readStringList(std::string_view key) const {
    return toStringList(readValue(file_, key));
}

std::vector<std::optional<std::vector<std::string>>> Preferences::readStringLists(
    const std::vector<std::string>& keys) const {
    // QSettings keeps a parsed file between two objects only while it is
    // small; a large one would be parsed again by every readValue.
    const QSettings settings(file_, QSettings::IniFormat);
    std::vector<std::optional<std::vector<std::string>>> out;
    out.reserve(keys.size());
    for (const std::string& key : keys) {
        out.push_back(key.empty() ? std::nullopt : toStringList(settings.value(toQString(key))));
    }
    return out;
}

bool Preferences::writeBool(std::string_view key, bool value) const {
    return writeAndSync(file_, key,
                        [&](QSettings& settings) { settings.setValue(toQString(key), value); });
}

bool Preferences::writeString(std::string_view key, std::string_view value) const {
    return writeAndSync(file_, key, [&](QSettings& settings) {
        settings.setValue(toQString(key), toQString(value));
    });
}

bool Preferences::writeStringList(std::string_view key,
                                  const std::vector<std::string>& values) const {
    return writeAndSync(file_, key, [&](QSettings& settings) {
        settings.setValue(toQString(key), toQStringList(values));
    });
}

bool Preferences::writeStringLists(const std::vector<ListChange>& changes) const {
    if (changes.empty()) {
        return true;
    }
    for (const ListChange& change : changes) {
        if (change.first.empty()) {
            logError(tag, "Refusing to write a preference without a key");
            return false;
        }
    }
    return writeAndSync(file_, changes.front().first, [&](QSettings& settings) {
        for (const auto& [key, values] : changes) {
            if (values) {
                settings.setValue(toQString(key), toQStringList(*values));
            } else {
                settings.remove(toQString(key));
            }
        }
    });
}

bool Preferences::remove(std::string_view key) const {
    return writeAndSync(file_, key, [&](QSettings& settings) { settings.remove(toQString(key)); });
}

}  // namespace qr
