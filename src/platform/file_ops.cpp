#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <utility>

#include "platform/located_path.h"
#include "platform/os_error.h"
#include "platform/whole_file.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// A name that turns into a link between its check and its making is judged again, this often at most.
constexpr int kMaxAttempts = 40;

// The path found and checked, opened again with access; errno tells why not.
Descriptor open_checked(const fs::path& path, const PathCheck& check, int flags, std::error_code& error) {
    const LocatedPath located(path);
    check(path, located.where());
    if (!located.found()) {
        error = located.error();
        return {};
    }
    Descriptor opened = reopen(located.held(), flags);
    if (!opened.valid()) error = last_os_error();
    return opened;
}

// Opens the file for writing, created or emptied. A new file is made inside the folder where it
// was judged, as held, and its name is never followed there.
Descriptor open_for_writing(const fs::path& given, const PathCheck& check) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const LocatedPath located(given);
        if (located.found() || located.error().value() != ENOENT || !located.where()) {
            check(given, located.where());
            if (!located.found()) throw FileError(FileError::Stage::Open, located.error().value());
            Descriptor opened = reopen(located.held(), O_WRONLY | O_TRUNC);
            if (!opened.valid()) throw FileError(FileError::Stage::Open, errno);
            return opened;
        }
        const LocatedEntry entry(*located.where());
        check(given, entry.where());
        if (!entry.found()) throw FileError(FileError::Stage::Open, entry.error().value());
        Descriptor made = open_beneath(entry.folder(), entry.name(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (made.valid()) return made;
        if (errno != ELOOP) throw FileError(FileError::Stage::Open, errno);
    }
    throw FileError(FileError::Stage::Open, ELOOP);
}

// Makes each of `names` inside the one before it, starting in `start`, never through a link; a
// folder already there is taken when `existing_too`.
std::error_code make_folders(const Descriptor& start, const std::deque<std::string>& names, bool existing_too) {
    const Descriptor* folder = &start;
    Descriptor made;
    for (const auto& name : names) {
        if (::mkdirat(folder->get(), name.c_str(), 0777) != 0 && (errno != EEXIST || !existing_too)) return last_os_error();
        Descriptor next = open_beneath(*folder, name, O_PATH | O_DIRECTORY);
        if (!next.valid()) return last_os_error();
        made = std::move(next);
        folder = &made;
    }
    return {};
}

// The nearest folder at or above the path that is there, and the names below it that are not.
struct FolderAbove {
    Descriptor folder;
    std::deque<std::string> missing;
    std::error_code error;  // why no folder was found
};

FolderAbove nearest_folder(const fs::path& path) {
    FolderAbove found;
    for (fs::path at = plain_form(path);; at = at.parent_path()) {
        found.folder = Descriptor(::open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (found.folder.valid()) return found;
        found.error = last_os_error();
        if ((errno != ENOENT && errno != ENOTDIR) || !at.has_filename()) return found;
        found.missing.push_front(at.filename().string());
    }
}

std::error_code make_directory_with_parents(const fs::path& path, const PathCheck& check) {
    FolderAbove above = nearest_folder(path);
    if (!above.folder.valid()) {
        check(path, LocatedEntry(path).where());
        return above.error;
    }
    std::optional<fs::path> where = where_held(above.folder);
    for (const auto& name : above.missing)
        if (where) *where /= name;
    check(path, where);
    return make_folders(above.folder, above.missing, true);
}

bool is_link(int folder, const char* name, unsigned char type) {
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
    const Descriptor file = open_checked(path, check, O_RDONLY, error);
    if (!file.valid()) throw FileError(FileError::Stage::Open, error.value());
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit)
        throw FileError(FileError::Stage::Transfer, EFBIG);
    return read_all(file, limit);
}

void write_whole_file(const fs::path& path, std::string_view contents, const PathCheck& check) {
    write_all_and_close(open_for_writing(path, check), contents);
}

std::error_code rename_path(const fs::path& from, const fs::path& to, const PathCheck& check) {
    const LocatedEntry source(from);
    check(from, source.where());
    const LocatedEntry target(to);
    check(to, target.where());
    if (!source.found()) return source.error();
    if (!target.found()) return target.error();
    if (::renameat(source.folder().get(), source.name().c_str(), target.folder().get(), target.name().c_str()) != 0)
        return last_os_error();
    return {};
}

std::error_code make_directory(const fs::path& path, bool with_parents, const PathCheck& check) {
    if (with_parents) return make_directory_with_parents(path, check);
    const LocatedEntry entry(path);
    check(path, entry.where());
    if (!entry.found()) return entry.error();
    return make_folders(entry.folder(), {entry.name()}, false);
}

std::variant<std::vector<FolderEntry>, std::error_code> list_folder(const fs::path& path, const PathCheck& check) {
    std::error_code error;
    Descriptor opened = open_checked(path, check, O_RDONLY | O_DIRECTORY, error);
    if (!opened.valid()) return error;
    DIR* folder = ::fdopendir(opened.get());
    if (folder == nullptr) return last_os_error();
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
    error.clear();
    Descriptor opened = open_checked(path, check, O_RDONLY, error);
    if (!opened.valid()) return nullptr;
    std::FILE* file = ::fdopen(opened.get(), "rb");
    if (file == nullptr) {
        error = last_os_error();
        return nullptr;
    }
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
        if (std::ferror(file_)) error = errno != 0 ? last_os_error() : std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vardeko
