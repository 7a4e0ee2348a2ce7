#pragma once
// Whole-file reads and writes, and whole-file replacement that never leaves a part of the new
// contents in place.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/descriptor.h"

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

// Puts `contents` under `name` in the held folder, in place of what is there, whole or not at all: a
// new file in the folder is written, flushed and only then named. Made with `mode` (less the umask's
// bits), then given `kept_mode` exactly where that is known. Throws FileError, for the stage Open
// when the new file cannot be made; the old file and nothing else is left then.
void replace_in_folder(const Descriptor& folder, const std::string& name, std::string_view contents, unsigned mode,
                       std::optional<unsigned> kept_mode = std::nullopt);
// The same for one of the program's own files, by its path, made readable for its owner alone.
void replace_file(const std::filesystem::path& path, std::string_view contents);

// Removes what replacements of `path` left behind when the process ended before their rename. Only
// for files that no other process replaces at the same time; failures are ignored.
void remove_unfinished_replacements(const std::filesystem::path& path);

}  // namespace vardeko
