#include "platform/file_move.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/file_refusal.h"
#include "platform/located_path.h"
#include "platform/no_replace_rename.h"
#include "platform/numbered_name.h"
#include "platform/os_error.h"
#include "platform/unplaced_file.h"
#include "platform/whole_file.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// How many numbered forms of a taken name are tried before the move gives up.
constexpr int kMaxNumber = 1000;

using Placed = std::variant<std::string, std::error_code>;
// Makes the entry under one name in the target folder; EEXIST when the name is taken.
using Place = std::function<std::error_code(const std::string& name)>;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder a file moves into, and the check each name tried there must pass.
struct Destination {
    const LocatedEntry& entry;
    const fs::path& given;
    const PathCheck& check;

    // Under the first of the name and its numbered forms that is free.
    Placed place_free(const std::string& name, const Place& place) const {
        for (int number = 0; number <= kMaxNumber; ++number) {
            const std::string tried = number == 0 ? name : numbered_name(name, number);
            const auto where = entry.where() ? std::optional(entry.where()->parent_path() / tried) : std::nullopt;
            check(plain_form(given).parent_path() / tried, where);
            const std::error_code error = place(tried);
            if (!error) return tried;
            if (error != std::errc::file_exists) return error;
        }
        return make_error_code(FileRefusal::NoFreeName);
    }
    int folder() const { return entry.folder().get(); }
};

struct Source {
    const LocatedEntry& entry;
    struct stat status;  // of the entry itself, a link not followed

    int folder() const { return entry.folder().get(); }
    const char* name() const { return entry.name().c_str(); }
};

// The copy is in place: once its name is on disk, the source goes. Should either fail, the copy goes
// again, and the source stays. A source name that meanwhile holds another file keeps it.
std::error_code finish_across(const Source& source, const Destination& target, const std::string& placed) {
    std::error_code error = sync_folder(target.entry.folder());
    struct stat now {};
    if (!error && ::fstatat(source.folder(), source.name(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(now, source.status) && ::unlinkat(source.folder(), source.name(), 0) != 0)
        error = last_os_error();
    if (error) ::unlinkat(target.folder(), placed.c_str(), 0);
    return error;
}

// Makes the copy under a free name with `make`, then lets the source go.
template <typename Make>
Placed place_across(const Source& source, const Destination& target, Make make) {
    Placed placed = target.place_free(source.entry.name(), make);
    if (auto* name = std::get_if<std::string>(&placed))
        if (auto error = finish_across(source, target, *name)) return error;
    return placed;
}

Placed move_link_across(const Source& source, const Destination& target) {
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(source.folder(), source.name(), text, sizeof text);
    if (length < 0) return last_os_error();
    if (static_cast<std::size_t>(length) == sizeof text) return std::make_error_code(std::errc::filename_too_long);
    const std::string leads_to(text, static_cast<std::size_t>(length));
    return place_across(source, target, [&](const std::string& name) -> std::error_code {
        if (::symlinkat(leads_to.c_str(), target.folder(), name.c_str()) != 0) return last_os_error();
        return {};
    });
}

std::error_code copy_bytes(const Descriptor& from, const Descriptor& to) {
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(from.get(), chunk, sizeof chunk);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(to.get(), chunk + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno != EINTR) return last_os_error();
            if (written == 0) return std::make_error_code(std::errc::io_error);
            if (written > 0) done += written;
        }
    }
}

// Mode and times go with the bytes, as a move keeps them. A file system without them (FAT) refuses
// them, which loses nothing of the file's contents.
void keep_mode_and_times(const Descriptor& copy, const struct stat& status) {
    ::fchmod(copy.get(), status.st_mode & 07777);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(copy.get(), times);
}

Placed move_bytes_across(Source source, const Destination& target) {
    const Descriptor from = open_beneath(source.entry.folder(), source.entry.name(), O_RDONLY | O_NONBLOCK);
    if (!from.valid()) return last_os_error();
    if (auto refused = keep_if_regular(from)) return refused;
    // What is copied, and later removed, is the file opened, should the name have changed hands.
    if (::fstat(from.get(), &source.status) != 0) return last_os_error();

    std::error_code error;
    UnplacedFile copy(target.entry.folder(), source.entry.name(), 0600, error);
    if (error) return error;
    if ((error = copy_bytes(from, copy.file()))) return error;
    keep_mode_and_times(copy.file(), source.status);
    if (::fsync(copy.file().get()) != 0) return last_os_error();
    return place_across(source, target, [&](const std::string& name) { return copy.place(name); });
}

// Only a move under the file's own name is made, of a regular file or a link.
std::error_code refusal(const Source& source, const LocatedEntry& target) {
    if (source.entry.name() != target.name()) return FileRefusal::NameMustStay;
    if (S_ISLNK(source.status.st_mode)) return {};
    return not_regular(source.status.st_mode);
}

std::variant<bool, std::error_code> same_folder(const Source& source, const LocatedEntry& target) {
    struct stat folder_from {}, folder_to {};
    if (::fstat(source.folder(), &folder_from) != 0 || ::fstat(target.folder().get(), &folder_to) != 0)
        return last_os_error();
    return same_file(folder_from, folder_to);
}

}  // namespace

MoveOutcome move_file(const fs::path& from, const fs::path& to, const PathCheck& leaving, const PathCheck& arriving) {
    const LocatedEntry source_entry(from);
    leaving(from, source_entry.where());
    const LocatedEntry target_entry(to);
    arriving(to, target_entry.where());
    if (!source_entry.found()) return source_entry.error();
    if (!target_entry.found()) return target_entry.error();

    Source source{source_entry, {}};
    if (::fstatat(source.folder(), source.name(), &source.status, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
    if (auto refused = refusal(source, target_entry)) return refused;
    const auto same = same_folder(source, target_entry);
    if (auto* error = std::get_if<std::error_code>(&same)) return *error;
    // A file is already in the folder it is to go to: it stays, under its name.
    if (std::get<bool>(same)) return plain_form(to);
    const Destination target{target_entry, to, arriving};
    Placed placed = target.place_free(source_entry.name(), [&](const std::string& name) {
        return rename_without_replacing(source.folder(), source.name(), target.folder(), name.c_str());
    });
    if (auto* error = std::get_if<std::error_code>(&placed); error && *error == std::errc::cross_device_link)
        placed = S_ISLNK(source.status.st_mode) ? move_link_across(source, target) : move_bytes_across(source, target);
    if (auto* error = std::get_if<std::error_code>(&placed)) return *error;
    return plain_form(to).parent_path() / std::get<std::string>(placed);
}

}  // namespace vardeko
