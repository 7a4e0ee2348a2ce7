#pragma once
// Paths looked up once and then held by descriptor. Where a held path lies is where the system says
// the file it opened lies, and every later step goes through the descriptor, so a folder that is
// renamed or swapped meanwhile cannot lead that step anywhere else than what was judged.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/descriptor.h"

namespace vardeko {

// A path with its links followed, as opening it follows them; held without access rights.
class LocatedPath {
public:
    explicit LocatedPath(const std::filesystem::path& path);

    bool found() const { return held_.valid(); }
    const Descriptor& held() const { return held_; }
    // Why the path was not found.
    const std::error_code& error() const { return error_; }
    // Where a found path lies; for a missing one, where it would be made: the folder that would hold
    // it, as opened, with its name (the target, for a link that leads nowhere). Nothing when that
    // cannot be told: a loop of links, a file no longer named anywhere, a pipe or socket.
    const std::optional<std::filesystem::path>& where() const { return where_; }

private:
    bool locate_in_folder(const std::filesystem::path& path);

    Descriptor held_;
    std::error_code error_;
    std::optional<std::filesystem::path> where_;
};

// What a rename or a new file or folder acts on: the folder that holds a path's last name, held with
// its links followed, and that name, which is never followed.
class LocatedEntry {
public:
    explicit LocatedEntry(const std::filesystem::path& path);

    bool found() const { return folder_.valid(); }
    const Descriptor& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // Why the folder was not found.
    const std::error_code& error() const { return error_; }
    // The held folder's place with the name; for a folder not found, where the path would lie.
    const std::optional<std::filesystem::path>& where() const { return where_; }

private:
    Descriptor folder_;
    std::string name_;
    std::error_code error_;
    std::optional<std::filesystem::path> where_;
};

// Opens what `held` holds again, with access (`flags` of open(2)): the same file, however its path
// has changed since. Invalid on failure, with errno set.
Descriptor reopen(const Descriptor& held, int flags);

// Opens the name directly inside the held folder, never through a link (`flags` and `mode` of open(2)).
// Invalid on failure, with errno set (ELOOP for a link).
Descriptor open_beneath(const Descriptor& folder, const std::string& name, int flags, unsigned mode = 0);

// Where a descriptor's file lies as the system names it; nothing as for LocatedPath::where.
std::optional<std::filesystem::path> where_held(const Descriptor& held);

// The path without ".", empty components or a trailing "/"; ".." is left as it is.
std::filesystem::path plain_form(const std::filesystem::path& path);

}  // namespace vardeko
