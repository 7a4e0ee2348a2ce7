#include "platform/whole_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vardeko {

namespace {

using Stage = FileError::Stage;

[[noreturn]] void throw_errno(Stage stage, int error) { throw FileError(stage, error); }

void write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw_errno(Stage::Transfer, errno);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw_errno(Stage::Open, errno);
    std::string contents;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw_errno(Stage::Transfer, error);
        }
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw_errno(Stage::Open, errno);
    try {
        write_all(fd, contents);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Closing can report a delayed write that failed.
    if (::close(fd) != 0) throw_errno(Stage::Transfer, errno);
}

void replace_file(const std::filesystem::path& path, std::string_view contents) {
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw_errno(Stage::Open, errno);
    try {
        write_all(fd, contents);
        // On disk before the rename, so that a crash cannot leave the new name with missing contents.
        if (::fsync(fd) != 0) throw_errno(Stage::Transfer, errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) throw_errno(Stage::Transfer, errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0) throw_errno(Stage::Transfer, errno);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace vardeko
