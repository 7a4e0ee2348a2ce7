/*
 * Normalises paths and keeps rules in three hash sets, one per reach. forms_of builds the strings
 * before add stores them. covers then tests a key against the exact set, its parent in the entries
 * set, and each of its ancestors in the tree set.
 */
#include "shell/path_rules.h"

#include <system_error>

namespace vardeko {

namespace fs = std::filesystem;

fs::path normal_path(const fs::path& path) {
    std::error_code error;
    fs::path normal = fs::absolute(path, error).lexically_normal();
    // If absolute fails, the path is normalised as given and may stay relative.
    if (error) normal = path.lexically_normal();
    // lexically_normal keeps a trailing "/" as an empty filename. Dropping it makes "/a/b/" equal
    // "/a/b", while "/" has no relative part and stays.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

std::vector<std::string> PathRules::forms_of(const fs::path& path) {
    const fs::path normal = normal_path(path);
    std::vector<std::string> forms{normal.string()};
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(normal, error);
    // The canonical form is added only when it differs, as when a link is in the path.
    if (!error && normal_path(canonical) != normal) forms.push_back(normal_path(canonical).string());
    return forms;
}

void PathRules::add(const std::vector<std::string>& forms, Reach reach) {
    auto& set = reach == Reach::Exact ? exact_ : reach == Reach::Entries ? entries_ : tree_;
    set.insert(forms.begin(), forms.end());
}

bool PathRules::covers(const std::string& key) const {
    if (exact_.contains(key)) return true;
    const auto last = key.rfind('/');
    // A key with no "/", or "/" itself, has no parent, so only an exact rule reaches it.
    if (last == std::string::npos || key.size() == 1) return false;
    // The parent of "/a" is "/" (last is 0), so an Entries rule on "/" covers "/a".
    if (!entries_.empty() && entries_.contains(last == 0 ? "/" : key.substr(0, last))) return true;
    if (tree_.empty()) return false;
    // A Tree rule on "/" covers every key but "/" itself, which returned above.
    if (tree_.contains("/")) return true;
    // For "/a/b/c" this tests "/a" and "/a/b", never the key itself, since a Tree rule excludes
    // its folder.
    for (auto at = key.find('/', 1); at != std::string::npos; at = key.find('/', at + 1))
        if (tree_.contains(key.substr(0, at))) return true;
    return false;
}

}  // namespace vardeko
