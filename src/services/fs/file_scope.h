#pragma once
// Which paths a set of allow and deny entries lets through.
//
// An entry is a path, optionally starting with a base-folder variable ("$HOME/**"), whose last
// component may be the one wildcard: "**" (anything below the folder, at any depth) or "*" (a
// direct entry of the folder). Every other character, "[", "]", "?" and "*" inside a folder's own
// name included, stands for itself. Letters compare without regard to ASCII case. "/" is the one
// separator here, as for the system: the page's "\" separators are turned into "/" before a check.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/known_folders.h"

namespace vardeko {

class ScopePattern {
public:
    enum class Wildcard { None, Direct, Deep };

    ScopePattern(const std::string& literal, Wildcard wildcard);
    bool matches(const std::vector<std::string>& path_components) const;

private:
    std::vector<std::string> components_;  // folded; a leading "/" stands for the root
    Wildcard wildcard_;
};

class FileScope {
public:
    FileScope(const std::vector<std::string>& allowed, const std::vector<std::string>& denied,
              const KnownFolders& folders);

    // Denied patterns win over allowed ones; a path no allowed pattern matches is refused.
    bool allows(const std::filesystem::path& path) const;

private:
    std::vector<ScopePattern> allowed_;
    std::vector<ScopePattern> denied_;
};

// The form a path is tested in: links resolved, and the existing leading part in its canonical form
// (so that a new file below a linked folder is judged where it will really be made). Nothing when a
// link cannot be read or the path cannot be made canonical.
std::optional<std::filesystem::path> checked_form(const std::filesystem::path& path);

}  // namespace vardeko
