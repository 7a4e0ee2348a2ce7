#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "platform/file_refusal.h"
#include "platform/unplaced_file.h"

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

// A replacement on a file system without unnamed files is first written under the file's name,
// hidden, with six random letters or digits (see UnplacedFile).
constexpr std::size_t kRandomPart = 6;

std::string replacement_prefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

bool is_replacement_of(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kRandomPart || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string read_all(const Descriptor& file, std::size_t limit) {
    std::string contents;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0) return contents;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_errno(Stage::Transfer, errno);
        }
        contents.append(chunk, static_cast<std::size_t>(got));
        if (contents.size() > limit) throw_errno(Stage::Transfer, EFBIG);
    }
}

std::error_code not_regular(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return {EISDIR, std::generic_category()};
    return FileRefusal::NotRegularFile;
}

std::error_code not_regular(const Descriptor& file) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return {errno, std::generic_category()};
    return not_regular(status.st_mode);
}

std::error_code keep_if_regular(const Descriptor& opened) {
    if (auto refused = not_regular(opened)) return refused;
    const int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {errno, std::generic_category()};
    return {};
}

std::string read_file(const std::filesystem::path& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) throw_errno(Stage::Open, errno);
    if (auto refused = keep_if_regular(file)) throw FileError(Stage::Open, refused);
    return read_all(file);
}

void replace_in_folder(const Descriptor& folder, const std::string& name, std::string_view contents,
                       unsigned mode, std::optional<unsigned> kept_mode) {
    std::error_code error;
    UnplacedFile file(folder, name, mode, error);
    if (error) throw FileError(Stage::Open, error);
    write_all(file.file().get(), contents);
    if (kept_mode && ::fchmod(file.file().get(), *kept_mode) != 0) throw_errno(Stage::Transfer, errno);
    // On disk before it is named, so that a crash cannot leave the name with missing contents.
    if (::fsync(file.file().get()) != 0) throw_errno(Stage::Transfer, errno);
    if ((error = file.replace(name))) throw FileError(Stage::Transfer, error);
    if ((error = sync_folder(folder))) throw FileError(Stage::Transfer, error);
}

void replace_file(const std::filesystem::path& path, std::string_view contents) {
    const Descriptor folder(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) throw_errno(Stage::Open, errno);
    replace_in_folder(folder, path.filename().string(), contents, 0600);
}

void remove_unfinished_replacements(const std::filesystem::path& path) {
    const std::string prefix = replacement_prefix(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        if (!is_replacement_of(entry.path().filename().string(), prefix)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace vardeko
