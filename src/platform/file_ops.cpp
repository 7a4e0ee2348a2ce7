#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vardeko {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::error_code rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code make_directory(const std::filesystem::path& path, bool with_parents) {
    if (!with_parents) return ::mkdir(path.c_str(), 0777) == 0 ? std::error_code() : last_error();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return error;
}

std::variant<std::vector<FolderEntry>, std::error_code> list_folder(const std::filesystem::path& path) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return last_error();
    std::unique_ptr<DIR, int (*)(DIR*)> guard(folder, ::closedir);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(folder);
        if (item == nullptr) {
            if (errno != 0) return last_error();
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat target {};
        if (::fstatat(::dirfd(folder), item->d_name, &target, 0) != 0) return last_error();
        struct stat own {};
        const bool is_symlink =
            ::fstatat(::dirfd(folder), item->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        entries.push_back({name, S_ISDIR(target.st_mode), S_ISREG(target.st_mode), is_symlink});
    }
    return entries;
}

std::unique_ptr<LineReader> LineReader::open(const std::filesystem::path& path, std::error_code& error) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        error = last_error();
        return nullptr;
    }
    error.clear();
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
        if (std::ferror(file_)) error = errno != 0 ? last_error() : std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vardeko
