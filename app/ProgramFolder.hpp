#pragma once

#include <filesystem>
#include <string>

namespace qr {

// The absolute folder that holds the running program: the target of
// /proc/self/exe where the system has that link; else the file argv[0] names
// as the shell that started it found it: a path with a slash against
// `startFolder` (the folder the program was started in), a bare name through
// the folders of `searchPath` (PATH; an empty entry is the start folder).
// Empty when none of these names an existing program file: the caller then
// goes without what lies beside the program, never with the start folder.
std::filesystem::path programFolder(const std::string& argv0, const std::string& searchPath,
                                    const std::filesystem::path& startFolder);

}  // namespace qr
