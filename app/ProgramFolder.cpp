#include "app/ProgramFolder.hpp"

#include <unistd.h>

#include <sstream>
#include <vector>

namespace qr {
namespace {

namespace fs = std::filesystem;

// A regular file this process may run, as a shell's search takes it.
bool runnable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// The folder of `file` with every link and "." or ".." resolved; empty when
// it cannot be resolved to an absolute path.
fs::path folderOf(const fs::path& file) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(file, ec);
    if (ec || !resolved.is_absolute()) {
        return {};
    }
    return resolved.parent_path();
}

}  // namespace

fs::path programFolder(const std::string& argv0, const std::string& searchPath,
                       const fs::path& startFolder) {
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) {
        return self.parent_path();
    }
    if (argv0.empty()) {
        return {};
    }
    // Resolved against the start folder only while that is known as an
    // absolute one: a relative result would follow later changes of folder.
    const bool startKnown = startFolder.is_absolute();
    if (argv0.find('/') != std::string::npos) {
        const fs::path named(argv0);
        if (named.is_absolute()) {
            return runnable(named) ? folderOf(named) : fs::path();
        }
        return startKnown && runnable(startFolder / named) ? folderOf(startFolder / named)
                                                           : fs::path();
    }
    std::istringstream entries(searchPath);
    std::string entry;
    std::vector<fs::path> folders;
    while (std::getline(entries, entry, ':')) {
        folders.emplace_back(entry);
    }
    // A trailing colon is an empty entry too.
    if (!searchPath.empty() && searchPath.back() == ':') {
        folders.emplace_back();
    }
    for (fs::path folder : folders) {
        if (folder.empty() || folder.is_relative()) {
            if (!startKnown) {
                continue;
            }
            folder = startFolder / folder;
        }
        if (runnable(folder / argv0)) {
            return folderOf(folder / argv0);
        }
    }
    return {};
}

}  // namespace qr
