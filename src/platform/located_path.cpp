#include "platform/located_path.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// Link chains longer than the system's own limit are taken as loops.
constexpr int kMaxLinkHops = 40;

std::string held_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where a path would lead by the texts of its links, for a path that could not be opened: this
// only chooses between two failures, since nothing is read or written where it leads.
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
    return plain_form(canonical);
}

// Whether this kernel has openat2 (Linux 5.6) and lets this process call it.
bool has_openat2() {
    static const bool available = [] {
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const Descriptor root(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how)));
        return root.valid();
    }();
    return available;
}

}  // namespace

fs::path plain_form(const fs::path& path) {
    fs::path plain = path.lexically_normal();
    if (!plain.has_filename() && plain.has_relative_path()) plain = plain.parent_path();
    return plain;
}

std::optional<fs::path> where_held(const Descriptor& held) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(held_link(held.get()).c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target || target[0] != '/') return std::nullopt;
    const std::string_view named(target, static_cast<std::size_t>(length));
    // The system marks a file removed since it was opened; a name may also end so.
    struct stat status {};
    if (named.ends_with(" (deleted)") && (::fstat(held.get(), &status) != 0 || status.st_nlink == 0))
        return std::nullopt;
    return fs::path(named);
}

Descriptor reopen(const Descriptor& held, int flags) {
    return Descriptor(::open(held_link(held.get()).c_str(), flags | O_CLOEXEC));
}

Descriptor open_beneath(const Descriptor& folder, const std::string& name, int flags, unsigned mode) {
    if (has_openat2()) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        return Descriptor(static_cast<int>(::syscall(SYS_openat2, folder.get(), name.c_str(), &how, sizeof how)));
    }
    return Descriptor(::openat(folder.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

LocatedPath::LocatedPath(const fs::path& path) : held_(::open(path.c_str(), O_PATH | O_CLOEXEC)) {
    if (held_.valid()) {
        where_ = where_held(held_);
        return;
    }
    error_ = last_os_error();
    if (error_.value() == ENOENT && locate_in_folder(plain_form(path))) return;
    where_ = walked_form(path);
}

// A missing path whose folder is there is looked up again inside that folder as held, so that
// whether it is there and where it is judged come from one lookup.
bool LocatedPath::locate_in_folder(const fs::path& path) {
    const LocatedEntry entry(path);
    if (!entry.found() || !entry.where()) return false;
    held_ = Descriptor(::openat(entry.folder().get(), entry.name().c_str(), O_PATH | O_CLOEXEC));
    if (held_.valid()) {
        error_.clear();
        where_ = where_held(held_);
        return true;
    }
    error_ = last_os_error();
    struct stat own {};
    const bool leads_nowhere = ::fstatat(entry.folder().get(), entry.name().c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
    where_ = leads_nowhere ? walked_form(*entry.where()) : entry.where();
    return true;
}

LocatedEntry::LocatedEntry(const fs::path& path) {
    const fs::path plain = plain_form(path);
    name_ = plain.has_filename() ? plain.filename().string() : ".";
    folder_ = Descriptor(::open(plain.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.valid()) {
        error_ = last_os_error();
        where_ = walked_form(plain);
        return;
    }
    if (auto folder = where_held(folder_)) where_ = name_ == "." ? *folder : *folder / name_;
}

}  // namespace vardeko
