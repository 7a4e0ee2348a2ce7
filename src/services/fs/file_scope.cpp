/*
 * Prepares a fixed scope's entries for path tests. Each entry has a leading base-folder variable
 * swapped for its known folder, and a last wildcard component split off into a reach. It is then
 * added, in the forms PathRules gives, to the allow or deny rules. An entry whose variable's
 * folder is unknown, or that stays relative, is dropped.
 */
#include "services/fs/file_scope.h"

#include <array>
#include <utility>

namespace vardeko {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> with_base_folder(const std::string& entry, const KnownFolders& folders) {
    const std::array<std::pair<const char*, const std::optional<fs::path>*>, 4> variables{{
        {"$APPDATA", &folders.app_data},
        {"$HOME", &folders.home},
        {"$DOCUMENT", &folders.documents},
        {"$RESOURCE", &folders.resource},
    }};
    const auto first_end = entry.find('/');
    const std::string first = entry.substr(0, first_end);
    for (const auto& [name, folder] : variables) {
        if (first != name) continue;
        // Only a whole first component matches a variable: "$HOMEX/a" stays as written. A known
        // variable whose folder is unknown drops the entry.
        if (!*folder) return std::nullopt;
        return (*folder)->string() + (first_end == std::string::npos ? "" : entry.substr(first_end));
    }
    return entry;
}

// Splits a last wildcard component off an entry: what remains, and how far the entry reaches from it.
std::pair<std::string, Reach> split_wildcard(const std::string& entry) {
    const auto slash = entry.rfind('/');
    const std::string last = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (last != "**" && last != "*") return {entry, Reach::Exact};
    const Reach reach = last == "**" ? Reach::Tree : Reach::Entries;
    // A bare "**" leaves an empty path, which add_entries then drops as not absolute.
    if (slash == std::string::npos) return {"", reach};
    return {slash == 0 ? "/" : entry.substr(0, slash), reach};
}

void add_entries(const std::vector<std::string>& entries, const KnownFolders& folders, PathRules& rules) {
    for (const auto& entry : entries) {
        const auto resolved = with_base_folder(entry, folders);
        if (!resolved) continue;
        const auto [literal, reach] = split_wildcard(*resolved);
        // Tested paths are always absolute: a relative entry could never meet one.
        if (!fs::path(literal).is_absolute()) continue;
        rules.add(PathRules::forms_of(literal), reach);
    }
}

}  // namespace

FileScope::FileScope(const std::vector<std::string>& allowed, const std::vector<std::string>& denied,
                     const KnownFolders& folders) {
    add_entries(allowed, folders, allowed_);
    add_entries(denied, folders, denied_);
}

}  // namespace vardeko
