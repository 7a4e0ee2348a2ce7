/*
 * The checked file operations. Each looks its path up once through LocatedPath and asks the check
 * about the given path and where it leads; the check may throw to stop the operation. It then acts
 * only through the descriptor held from that lookup, opened again with the access it needs. Files
 * to be read are judged regular first and opened non-blocking. Failures come back as
 * std::error_code, except in read_whole_file, which throws FileError.
 */
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/located_path.h"
#include "platform/os_error.h"
#include "platform/whole_file.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// The path found and checked, held; errno tells why not.
LocatedPath located_checked(const fs::path& path, const PathCheck& check, std::error_code& error) {
    LocatedPath located(path);
    // The check runs before found is tested, so it is asked about missing paths too and can stop
    // the call for them.
    check(path, located.where());
    if (!located.found()) error = located.error();
    return located;
}

Descriptor open_checked(const fs::path& path, const PathCheck& check, int flags, std::error_code& error) {
    const LocatedPath located = located_checked(path, check, error);
    if (!located.found()) return {};
    // The held descriptor is opened again, so the file opened is the one checked, even if its name
    // has since passed to another file.
    Descriptor opened = reopen(located.held(), flags);
    if (!opened.valid()) error = last_os_error();
    return opened;
}

// What is held opened again with access, once it is known to be a regular file: its kind is judged
// before anything opens it, since opening a device may act on it.
Descriptor open_regular(const Descriptor& held, int flags, std::error_code& error) {
    error = not_regular(held);
    if (error) return {};
    // Non-blocking, so a pipe put in the file's place meanwhile cannot make the open wait; the
    // opened file is then judged again.
    Descriptor opened = reopen(held, flags | O_NONBLOCK);
    error = opened.valid() ? keep_if_regular(opened) : last_os_error();
    return error ? Descriptor() : std::move(opened);
}

Descriptor open_regular_checked(const fs::path& path, const PathCheck& check, std::error_code& error) {
    const LocatedPath located = located_checked(path, check, error);
    if (!located.found()) return {};
    return open_regular(located.held(), O_RDONLY, error);
}

bool is_link(int folder, const char* name, unsigned char type) {
    // A stat is needed only where d_type is DT_UNKNOWN, and a failing one counts as no link.
    if (type != DT_UNKNOWN) return type == DT_LNK;
    struct stat own {};
    return ::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

}  // namespace

bool path_exists(const fs::path& path, const PathCheck& check) {
    const LocatedPath located(path);
    check(path, located.where());
    return located.found();
}

std::string read_whole_file(const fs::path& path, const PathCheck& check, std::size_t limit) {
    std::error_code error;
    const Descriptor file = open_regular_checked(path, check, error);
    if (!file.valid()) throw FileError(FileError::Stage::Open, error);
    struct stat status {};
    // A size of exactly limit passes. With limit 10 and size 11, EFBIG is thrown before any byte
    // is read. A failing fstat skips the test.
    if (::fstat(file.get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit)
        throw FileError(FileError::Stage::Transfer, EFBIG);
    return read_all(file, limit);
}

std::variant<FileStatus, std::error_code> file_status(const fs::path& path, const PathCheck& check) {
    std::error_code error;
    const Descriptor file = open_regular_checked(path, check, error);
    if (!file.valid()) return error;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return last_os_error();
    // A tv_sec of 2 and a tv_nsec of 500000 give 2000.5.
    const double modified_ms = static_cast<double>(status.st_mtim.tv_sec) * 1000.0 +
                               static_cast<double>(status.st_mtim.tv_nsec) / 1'000'000.0;
    return FileStatus{static_cast<std::uintmax_t>(status.st_size), modified_ms};
}

std::variant<std::vector<FolderEntry>, std::error_code> list_folder(const fs::path& path, const PathCheck& check) {
    std::error_code error;
    Descriptor opened = open_checked(path, check, O_RDONLY | O_DIRECTORY, error);
    if (!opened.valid()) return error;
    DIR* folder = ::fdopendir(opened.get());
    if (folder == nullptr) return last_os_error();
    // fdopendir owns the descriptor only once it succeeds, so it is released only then; on failure
    // the holder still closes it.
    opened.release();
    std::unique_ptr<DIR, int (*)(DIR*)> guard(folder, ::closedir);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(folder);
        if (item == nullptr) {
            if (errno != 0) return last_os_error();
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat target {};
        if (::fstatat(::dirfd(folder), item->d_name, &target, 0) != 0) continue;
        entries.push_back({name, S_ISDIR(target.st_mode), S_ISREG(target.st_mode),
                           is_link(::dirfd(folder), item->d_name, item->d_type)});
    }
    return entries;
}

std::unique_ptr<LineReader> LineReader::open(const fs::path& path, const PathCheck& check, std::error_code& error) {
    // Cleared first, since the opening leaves it untouched on success.
    error.clear();
    Descriptor opened = open_regular_checked(path, check, error);
    if (!opened.valid()) return nullptr;
    std::FILE* file = ::fdopen(opened.get(), "rb");
    if (file == nullptr) {
        error = last_os_error();
        return nullptr;
    }
    // The stream now owns the descriptor, and the destructor's fclose closes it.
    opened.release();
    return std::unique_ptr<LineReader>(new LineReader(file));
}

LineReader::~LineReader() { std::fclose(file_); }

std::optional<std::string> LineReader::next(std::error_code& error) {
    error.clear();
    char* buffer = nullptr;
    std::size_t capacity = 0;
    errno = 0;
    const ssize_t length = ::getline(&buffer, &capacity, file_);
    std::unique_ptr<char, void (*)(void*)> owned(buffer, std::free);
    if (length < 0) {
        // At the end of the file ferror is false, so error stays clear; a failure that leaves no
        // errno reports io_error.
        if (std::ferror(file_)) error = errno != 0 ? last_os_error() : std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // One "\n" and then one "\r" are removed, so "a\r\n" and a final unterminated "a\r" both give
    // "a".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vardeko
