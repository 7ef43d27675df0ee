#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qr {

// Settings fixed for one build of the program (keys shared with the devices,
// service hosts): read once at start from a plain "key = value" file.
// The file is found at $QUILLON_BUILD_SETTINGS, else next to the executable as
// "build-settings.ini". Lines starting with '#' are comments.
//
// This is only the reader: each layer names the keys it reads (LoginKey here,
// CloudBuildSettings in the cloud layer). None of the values is part of the
// source: each is unset until a settings file or its environment variable
// gives it.
class BuildSettings {
public:
    static constexpr const char* environmentVariable = "QUILLON_BUILD_SETTINGS";
    static constexpr const char* fileName = "build-settings.ini";

    // Parses the text of a settings file; malformed lines are skipped.
    static std::map<std::string, std::string> parse(std::string_view text);

    // Loads the file for this process; `executableDir` is where the program
    // lives. Safe to call again (tests): the last load wins.
    static void load(const std::filesystem::path& executableDir);
    static void loadFile(const std::filesystem::path& file);
    static void clear();

    static std::optional<std::string> value(std::string_view key);

    // A file key with the environment variable that overrides it.
    struct Setting {
        const char* key;
        const char* environmentVariable;
    };
    // The environment variable when set and not empty, else the file's value
    // when not empty, else none.
    static std::optional<std::string> configured(const Setting& setting);
};

}  // namespace qr
