/*
 * Keeps key=value settings read from a text file in one process-wide map guarded by a mutex. load
 * takes the file path from an environment variable and falls back to a fixed file name in the
 * executable's directory. loadFile reads and parses that file, then replaces the whole map, so a
 * missing or unreadable file leaves the map empty. value looks a key up under the lock. configured
 * lets each setting's own environment variable win over the file and treats an empty file value as
 * unset.
 */
#include "device/protocol/BuildSettings.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace qr {
namespace {

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

// The mutex and the map are function-local statics built on first use, and every read or write of
// the map here happens under settingsMutex.
std::map<std::string, std::string>& settings() {
    static std::map<std::string, std::string> values;
    return values;
}

// Empty or whitespace-only input gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}  // namespace

// Lines are split on newlines and trimmed of spaces, tabs and carriage returns. Blank lines, lines
// starting with #, lines without = and lines with an empty key are skipped. The value is
// everything after the first =, trimmed, and a repeated key keeps its last value; for example " a
// = b=c " gives key a with value "b=c".
std::map<std::string, std::string> BuildSettings::parse(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) {
            continue;
        }
        out[std::string(key)] = std::string(trim(line.substr(eq + 1)));
    }
    return out;
}

// The file is read and parsed before the lock is taken, so only the swap of the map runs under the
// mutex.
void BuildSettings::loadFile(const std::filesystem::path& file) {
    std::map<std::string, std::string> parsed;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        parsed = parse(text.str());
    }
    std::lock_guard lock(settingsMutex());
    settings() = std::move(parsed);
}

void BuildSettings::load(const std::filesystem::path& executableDir) {
    // An environment variable that is set but empty counts as unset.
    if (const char* path = std::getenv(environmentVariable); path != nullptr && *path != '\0') {
        loadFile(path);
    } else {
        loadFile(executableDir / fileName);
    }
}

void BuildSettings::clear() {
    std::lock_guard lock(settingsMutex());
    settings().clear();
}

std::optional<std::string> BuildSettings::value(std::string_view key) {
    std::lock_guard lock(settingsMutex());
    const auto it = settings().find(std::string(key));
    if (it == settings().end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> BuildSettings::configured(const Setting& setting) {
    if (const char* env = std::getenv(setting.environmentVariable);
        env != nullptr && *env != '\0') {
        return std::string(env);
    }
    // An environment variable that is set but empty falls through to the file value.
    std::optional<std::string> fromFile = value(setting.key);
    if (fromFile && fromFile->empty()) {
        return std::nullopt;
    }
    return fromFile;
}

}  // namespace qr
