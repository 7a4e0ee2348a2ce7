/*
 * Resolves a given name to a file directly inside a folder. Names are refused when they normalise
 * to another folder, end in a separator or start with a dot.
 */
#include "platform/file_in_folder.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

fs::path without_trailing_separator(fs::path path) {
    return !path.has_filename() && path.has_relative_path() ? path.parent_path() : path;
}

}  // namespace

std::optional<fs::path> file_in_folder(const fs::path& folder, const std::string& name) {
    const fs::path given(name);
    const fs::path file = (given.is_absolute() ? given : folder / given).lexically_normal();
    const std::string file_name = file.filename().string();
    if (file_name.empty() || file_name.starts_with(".")) return std::nullopt;
    // With folder "/a/b/", the trailing separator is dropped, giving "/a/b"; the name "../c"
    // normalises to "/a/c", whose parent "/a" differs, so it is refused.
    if (file.parent_path() != without_trailing_separator(folder.lexically_normal())) return std::nullopt;
    return file;
}

}  // namespace vardeko
