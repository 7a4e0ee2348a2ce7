/*
 * Whole-file reads and writes, renames, folder creation, folder listing and line reading, done
 * through direct system calls. Failures come back as std::error_code built from errno, not as
 * exceptions. A local holder closes each opened descriptor on every way out, and the writer closes
 * its own first so that a failed close still reaches the caller. Reads and writes interrupted by a
 * signal are retried.
 */
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vardeko {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Closes the descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a failed delayed write; it counts as a failed transfer.
    std::error_code close() {
        const int result = ::close(fd_);
        // So the destructor does not close the same number again, which may name another file by
        // then.
        fd_ = -1;
        return result == 0 ? std::error_code() : last_error();
    }

private:
    int fd_;
};

}  // namespace

std::string os_error_text(const std::error_code& error) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::variant<FileBytes, FileError> read_whole_file(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FileError{FileError::Stage::Open, last_error()};
    FileBytes bytes;
    struct stat info {};
    // The size only sets the first allocation; when fstat fails or reports zero, the loop still
    // reads to the end.
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return FileError{FileError::Stage::Transfer, last_error()};
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::optional<FileError> write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // O_TRUNC empties a file that is already there, and the process umask narrows the mode.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return FileError{FileError::Stage::Open, last_error()};
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Of 100 bytes, a write that takes 60 leaves the next call to offer the last 40.
        const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return FileError{FileError::Stage::Transfer, last_error()};
        }
        done += static_cast<std::size_t>(put);
    }
    if (auto error = fd.close()) return FileError{FileError::Stage::Transfer, error};
    return std::nullopt;
}

std::error_code rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code make_directory(const std::filesystem::path& path, bool with_parents) {
    // A plain mkdir fails when the folder exists or its parent is missing; create_directories
    // treats a folder already there as success.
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
        // readdir answers null both at the end and on failure, and clearing errno first is what
        // tells the two apart.
        errno = 0;
        const dirent* item = ::readdir(folder);
        if (item == nullptr) {
            if (errno != 0) return last_error();
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat target {};
        // This stat follows links, so an entry whose link leads nowhere makes the whole listing
        // fail with that error.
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
    // getline allocates even when it fails, so the buffer is freed on every path.
    std::unique_ptr<char, void (*)(void*)> owned(buffer, std::free);
    if (length < 0) {
        // At the end of the file ferror is false, so error stays clear and an empty result means
        // the end.
        if (std::ferror(file_)) error = errno != 0 ? last_error() : std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // One newline and then one carriage return are removed: "a\r\n" gives "a", and so does a last
    // line "a\r" with no newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vardeko
