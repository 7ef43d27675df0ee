#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace qr {

// The user's key-value preference file: INI through QSettings, booleans, texts
// and lists of texts. INI keeps no types, so the readers take back what the
// writers stored: a one-item list comes back from the file as a plain text and
// an empty list as nothing at all. Every call opens the file afresh and every
// write is synced before it returns, so nothing is lost when the program ends
// abruptly and nothing read is older than the file.
class Preferences {
public:
    // <user config directory>/quillon-remote/preferences.ini
    static QString defaultFile();

    explicit Preferences(QString file = defaultFile());

    const QString& file() const { return file_; }

    // None when absent or not "true"/"false".
    std::optional<bool> readBool(std::string_view key) const;
    // None when absent; a stored list of two or more items is not a text.
    std::optional<std::string> readString(std::string_view key) const;
    // None when absent; a stored text is a one-item list.
    std::optional<std::vector<std::string>> readStringList(std::string_view key) const;
    // The lists under each key, in order, from one reading of the file: a
    // file of thousands of keys is parsed once, not once per key.
    std::vector<std::optional<std::vector<std::string>>> readStringLists(
        const std::vector<std::string>& keys) const;

    // Each returns false, after an error line, when the file could not be written.
    bool writeBool(std::string_view key, bool value) const;
    bool writeString(std::string_view key, std::string_view value) const;
    bool writeStringList(std::string_view key, const std::vector<std::string>& values) const;
    bool remove(std::string_view key) const;
    // Several changes in one write of the file: each key gets its list, or
    // is removed when it comes with none.
    using ListChange = std::pair<std::string, std::optional<std::vector<std::string>>>;
    bool writeStringLists(const std::vector<ListChange>& changes) const;

private:
    QString file_;
};

}  // namespace qr
