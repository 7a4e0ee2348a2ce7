#pragma once
// Whole-file reads and writes, and whole-file replacement that never leaves a part of the new
// contents in place.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/descriptor.h"
#include "platform/file_ops.h"

namespace vardeko {

// A failed whole-file operation, and whether opening (or creating) the file failed or moving its bytes.
class FileError : public std::system_error {
public:
    enum class Stage { Open, Transfer };
    FileError(Stage stage, int error) : FileError(stage, std::error_code(error, std::generic_category())) {}
    FileError(Stage stage, std::error_code error) : std::system_error(error), stage_(stage) {}
    Stage stage() const { return stage_; }

private:
    Stage stage_;
};

// The file's bytes. Throws FileError, with FileRefusal::NotRegularFile or EISDIR for what is no
// regular file.
std::string read_file(const std::filesystem::path& path);

// Why a file of this kind (its st_mode) is not read or written whole: EISDIR for a folder,
// FileRefusal::NotRegularFile for a pipe, device or socket, whose reads could wait for ever; nothing
// for a regular file.
std::error_code not_regular(unsigned mode);
std::error_code not_regular(const Descriptor& file);
// Files are opened with O_NONBLOCK, so that the open itself waits for nothing: a pipe for a writer,
// a file under another process's lease for the lease to be broken. What was opened so is refused
// unless it is a regular file, which then reads and writes as usual again.
std::error_code keep_if_regular(const Descriptor& opened);

// What is left to read of an open file. Throws FileError, with EFBIG once more than `limit` bytes come.
std::string read_all(const Descriptor& file, std::size_t limit = std::string::npos);

// A write that put its new file in place. The folder's names are flushed after; where that fails (a
// folder the user may write but not read cannot be opened to be flushed), `folder_unflushed` says
// why: the new file stands under its name, but a crash of the system may yet bring the old one back.
struct WrittenFile {
    std::error_code folder_unflushed;
};

// Creates the file, or replaces it whole, with exactly `contents`: a new file in the same folder is
// written, flushed and only then renamed over the old one, so a failure leaves the file there as it
// was and nothing beside it. Through a link, its target is written (and made, for a link that leads
// nowhere). Only a regular file that the user's own rights let them write is replaced, and it keeps
// its mode; a new file gets `new_mode`, less the umask's bits. Throws FileError, for the stage Open
// when the file may not be written or the new one cannot be made.
WrittenFile write_whole_file(const std::filesystem::path& path, std::string_view contents, const PathCheck& check,
                             unsigned new_mode = 0666);
// The same for one of the program's own files, by its path: one made new is readable for its owner
// alone, one replaced keeps its mode.
WrittenFile replace_file(const std::filesystem::path& path, std::string_view contents);

// Removes what replacements of `path` left behind when the process ended before their rename. Only
// for files that no other process replaces at the same time; failures are ignored.
void remove_unfinished_replacements(const std::filesystem::path& path);

}  // namespace vardeko
