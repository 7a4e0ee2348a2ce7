#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/located_path.h"
#include "platform/os_error.h"

namespace vardeko {

namespace {

CheckedRenameNotice& notice() {
    static CheckedRenameNotice kept;
    return kept;
}

void tell_once(int folder) {
    static std::once_flag told;
    std::call_once(told, [folder] {
        if (!notice()) return;
        const Descriptor held(::dup(folder));
        notice()(where_held(held).value_or("?"));
    });
}

// Hard links are refused by file systems that have none (FAT, many FUSE and network mounts).
bool refuses_links(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// Only where the file system offers nothing better, and with a race left: a file that another
// program makes under the name between the check and the rename is replaced by the moved one. The
// window is two system calls wide, and only a program that writes into that folder itself meets it.
std::error_code rename_if_free(int from_folder, const char* from, int to_folder, const char* to) {
    struct stat taken {};
    if (::fstatat(to_folder, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) return std::make_error_code(std::errc::file_exists);
    if (errno != ENOENT) return last_os_error();
    tell_once(to_folder);
    if (::renameat(from_folder, from, to_folder, to) != 0) return last_os_error();
    return {};
}

}  // namespace

void on_first_checked_rename(CheckedRenameNotice told) { notice() = std::move(told); }

std::error_code rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to) {
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL) return last_os_error();
    // The file system refuses the flag: a second link under the new name, made only where the name
    // is free, and then the old one removed, replaces nothing either.
    if (::linkat(from_folder, from, to_folder, to, 0) != 0) {
        if (!refuses_links(errno)) return last_os_error();
        return rename_if_free(from_folder, from, to_folder, to);
    }
    if (::unlinkat(from_folder, from, 0) != 0) {
        const std::error_code error = last_os_error();
        ::unlinkat(to_folder, to, 0);
        return error;
    }
    return {};
}

}  // namespace vardeko
