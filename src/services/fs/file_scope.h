#pragma once
// A fixed scope's allow and deny entries, prepared once for testing paths.
//
// An entry is a path, optionally starting with a base-folder variable ("$HOME/**"), whose last
// component may be the one wildcard: "**" (anything below the folder, at any depth) or "*" (a
// direct entry of the folder). Every other character, "[", "]", "?" and "*" inside a folder's own
// name included, stands for itself. Names compare by their exact bytes and "/" is the only
// separator, as for the system.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/known_folders.h"
#include "shell/path_rules.h"

namespace vardeko {

class FileScope {
public:
    FileScope() = default;
    // An entry whose base folder is unknown here, or that names no absolute path, is left out.
    FileScope(const std::vector<std::string>& allowed, const std::vector<std::string>& denied,
              const KnownFolders& folders);

    // For a path where it really lies: absolute, links resolved (see LocatedPath).
    bool allows(const std::string& checked) const { return allowed_.covers(checked); }
    bool denies(const std::string& checked) const { return denied_.covers(checked); }

private:
    PathRules allowed_;
    PathRules denied_;
};

}  // namespace vardeko
