#include "services/fs/file_scope.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// Link chains longer than the system's own limit are taken as loops.
constexpr int kMaxLinkHops = 40;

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

// Splits a last wildcard component off an entry: what remains, and how far the entry reaches from it.
std::pair<std::string, Reach> split_wildcard(const std::string& entry) {
    const auto slash = entry.rfind('/');
    const std::string last = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (last != "**" && last != "*") return {entry, Reach::Exact};
    const Reach reach = last == "**" ? Reach::Tree : Reach::Entries;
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

// Where an existing path really lies, links and all, as the system names what it opened: three
// calls for any depth, where a walk tests every component. Nothing when the path cannot be opened
// or the system gives no plain path for it.
std::optional<fs::path> opened_form(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    ::close(fd);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target || target[0] != '/') return std::nullopt;
    const std::string_view named(target, static_cast<std::size_t>(length));
    // A file removed meanwhile is named with this mark; the walk below judges the path afresh.
    if (named.ends_with(" (deleted)")) return std::nullopt;
    return fs::path(named);
}

// The same for a name not yet made in an existing folder; not for a link that leads nowhere, whose
// target is where a write would go.
std::optional<fs::path> opened_form_of_new(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 || errno != ENOENT) return std::nullopt;
    auto folder = opened_form(path.parent_path());
    if (!folder) return std::nullopt;
    return *folder / name;
}

std::optional<fs::path> walked_form(const fs::path& path) {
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

}  // namespace

FileScope::FileScope(const std::vector<std::string>& allowed, const std::vector<std::string>& denied,
                     const KnownFolders& folders) {
    add_entries(allowed, folders, allowed_);
    add_entries(denied, folders, denied_);
}

std::optional<fs::path> checked_form(const fs::path& path) {
    auto form = opened_form(path);
    if (!form) form = opened_form_of_new(path);
    if (!form) form = walked_form(path);
    if (!form) return std::nullopt;
    return normal_path(*form);
}

}  // namespace vardeko
