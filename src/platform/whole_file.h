#pragma once
// Whole-file reads, and whole-file replacement that never leaves a part of the new contents in place.

#include <filesystem>
#include <string>
#include <string_view>

namespace vardeko {

// The file's bytes. Throws std::system_error.
std::string read_file(const std::filesystem::path& path);

// Writes `contents` to a new file beside `path`, then renames it over `path`: the file holds either the
// old or the new contents. The folder must exist. Throws std::system_error; nothing is left behind then.
void replace_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace vardeko
