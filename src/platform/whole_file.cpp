#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/file_refusal.h"
#include "platform/located_path.h"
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

// Where a write lands: the folder that holds what the path leads to, held, and the name there (for
// a link that leads nowhere, the file it names). Checked where it lies.
LocatedEntry write_target(const std::filesystem::path& given, const PathCheck& check) {
    const LocatedPath located(given);
    // A file no longer named anywhere has no folder to be replaced in.
    std::optional<LocatedEntry> target;
    if (located.where() && (located.found() || located.error().value() == ENOENT)) target.emplace(*located.where());
    check(given, target ? target->where() : located.where());
    if (!target) throw_errno(Stage::Open, located.found() ? ENOENT : located.error().value());
    if (!target->found()) throw_errno(Stage::Open, target->error().value());
    return std::move(*target);
}

// The mode of the file that the write replaces, nothing where there is none yet. Only a regular file
// is replaced, and only where this user may write it: the rename needs no right on the file itself,
// so the file is first opened for writing, and the system judges that as it judges any write.
std::optional<unsigned> replaced_mode(const LocatedEntry& target) {
    const Descriptor there = open_beneath(target.folder(), target.name(), O_PATH);
    if (!there.valid()) {
        if (errno == ENOENT) return std::nullopt;
        throw_errno(Stage::Open, errno);
    }
    struct stat status {};
    if (::fstat(there.get(), &status) != 0) throw_errno(Stage::Open, errno);
    if (auto refused = not_regular(status.st_mode)) throw FileError(Stage::Open, refused);
    const Descriptor writable = reopen(there, O_WRONLY | O_NONBLOCK);
    if (!writable.valid()) throw_errno(Stage::Open, errno);
    return status.st_mode & 07777;
}

// What the new file is to hold, and its mode.
struct NewContents {
    std::string_view bytes;
    unsigned mode;                      // of a file made new, less the umask's bits
    std::optional<unsigned> kept_mode;  // of the file replaced
};

// Makes the new file beside the target's name and fills it; it is on disk before any name leads to it,
// so that a crash cannot leave the name with missing contents.
void make_filled(std::optional<UnplacedFile>& file, const LocatedEntry& target, const NewContents& contents,
                 UnplacedFile::Kind kind) {
    std::error_code error;
    file.emplace(target.folder(), target.name(), contents.mode, error, kind);
    if (error) throw FileError(Stage::Open, error);
    write_all(file->file().get(), contents.bytes);
    if (contents.kept_mode && ::fchmod(file->file().get(), *contents.kept_mode) != 0)
        throw_errno(Stage::Transfer, errno);
    if (::fsync(file->file().get()) != 0) throw_errno(Stage::Transfer, errno);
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

WrittenFile write_whole_file(const std::filesystem::path& path, std::string_view contents, const PathCheck& check,
                             unsigned new_mode) {
    const LocatedEntry target = write_target(path, check);
    const NewContents wanted{contents, new_mode, replaced_mode(target)};
    std::optional<UnplacedFile> file;
    make_filled(file, target, wanted, UnplacedFile::Kind::UnnamedWherePossible);
    // A file system may make unnamed files and yet refuse to name them: the bytes then go into a file
    // made under its temporary name, as where no unnamed file is made.
    if (file->name_temporarily()) make_filled(file, target, wanted, UnplacedFile::Kind::Named);
    if (auto error = file->replace(target.name())) throw FileError(Stage::Transfer, error);
    // The new file stands under its name: the write is done, whether its folder can be flushed or not.
    return {sync_folder(target.folder())};
}

WrittenFile replace_file(const std::filesystem::path& path, std::string_view contents) {
    return write_whole_file(path, contents, [](const auto&, const auto&) {}, 0600);
}

void remove_unfinished_replacements(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        if (!UnplacedFile::is_temporary_for(entry.path().filename().string(), name)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace vardeko
