#include "services/fs/file_scope.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// Link chains longer than the system's own limit are taken as loops.
constexpr int kMaxLinkHops = 40;

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The comparable components of a path: "." and empty ones dropped, ASCII folded, a leading "/" kept
// as a component of its own so that absolute and relative paths never meet.
std::vector<std::string> folded_components(const std::string& path) {
    std::vector<std::string> components;
    if (!path.empty() && path.front() == '/') components.emplace_back("/");
    std::string current;
    auto flush = [&] {
        if (!current.empty() && current != ".") components.push_back(current);
        current.clear();
    };
    for (char c : path) {
        if (c == '/') {
            flush();
        } else {
            current.push_back(fold(c));
        }
    }
    flush();
    return components;
}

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
        if (!*folder) return std::nullopt;
        return (*folder)->string() + (first_end == std::string::npos ? "" : entry.substr(first_end));
    }
    return entry;
}

// Splits a last wildcard component off an entry.
std::pair<std::string, ScopePattern::Wildcard> split_wildcard(const std::string& entry) {
    const auto slash = entry.rfind('/');
    const std::string last = slash == std::string::npos ? entry : entry.substr(slash + 1);
    ScopePattern::Wildcard wildcard = ScopePattern::Wildcard::None;
    if (last == "**") wildcard = ScopePattern::Wildcard::Deep;
    if (last == "*") wildcard = ScopePattern::Wildcard::Direct;
    if (wildcard == ScopePattern::Wildcard::None) return {entry, wildcard};
    if (slash == std::string::npos) return {"", wildcard};
    return {slash == 0 ? "/" : entry.substr(0, slash), wildcard};
}

// The entry as written and, for an absolute entry, with its existing leading part made canonical.
void add_patterns(const std::string& entry, const KnownFolders& folders, std::vector<ScopePattern>& patterns) {
    const auto resolved = with_base_folder(entry, folders);
    if (!resolved) return;
    const auto [literal, wildcard] = split_wildcard(*resolved);
    patterns.emplace_back(literal, wildcard);
    if (!fs::path(literal).is_absolute()) return;
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(literal, error);
    if (!error && canonical.string() != literal) patterns.emplace_back(canonical.string(), wildcard);
}

bool any_matches(const std::vector<ScopePattern>& patterns, const std::vector<std::string>& components) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.matches(components); });
}

}  // namespace

ScopePattern::ScopePattern(const std::string& literal, Wildcard wildcard)
    : components_(folded_components(literal)), wildcard_(wildcard) {}

bool ScopePattern::matches(const std::vector<std::string>& path) const {
    const std::size_t n = components_.size();
    const bool length_fits = wildcard_ == Wildcard::None     ? path.size() == n
                             : wildcard_ == Wildcard::Direct ? path.size() == n + 1
                                                             : path.size() > n;
    return length_fits && std::equal(components_.begin(), components_.end(), path.begin());
}

FileScope::FileScope(const std::vector<std::string>& allowed, const std::vector<std::string>& denied,
                     const KnownFolders& folders) {
    for (const auto& entry : allowed) add_patterns(entry, folders, allowed_);
    for (const auto& entry : denied) add_patterns(entry, folders, denied_);
}

bool FileScope::allows(const fs::path& path) const {
    const auto checked = checked_form(path);
    if (!checked) return false;
    const auto components = folded_components(checked->string());
    return !any_matches(denied_, components) && any_matches(allowed_, components);
}

std::optional<fs::path> checked_form(const fs::path& path) {
    fs::path current = path;
    std::error_code error;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(current, error)); ++hops) {
        if (hops == kMaxLinkHops) return std::nullopt;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return std::nullopt;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    fs::path canonical = fs::weakly_canonical(current, error);
    if (error) return std::nullopt;
    return canonical;
}

}  // namespace vardeko
