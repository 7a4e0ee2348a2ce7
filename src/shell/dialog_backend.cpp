/*
 * Finds the extension a save dialog adds to a chosen name, and appends it to a path that has no
 * extension of its own.
 */
#include "shell/dialog_backend.h"

#include <filesystem>

namespace vardeko {

std::optional<std::string> default_extension(const std::vector<DialogFilter>& filters) {
    if (filters.empty() || filters.front().extensions.empty()) return std::nullopt;
    return filters.front().extensions.front();
}

std::string with_default_extension(const std::string& path, const std::vector<DialogFilter>& filters) {
    const auto extension = default_extension(filters);
    // With the filter {"Text", {"txt"}}, "report" becomes "report.txt" and "report.md" stays as it
    // is; any path stays as it is when the first filter lists no extension.
    if (!extension || !std::filesystem::path(path).extension().empty()) return path;
    return path + "." + *extension;
}

}  // namespace vardeko
