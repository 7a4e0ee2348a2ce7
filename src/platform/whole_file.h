#pragma once
// Whole-file reads and writes, and whole-file replacement that never leaves a part of the new
// contents in place.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/descriptor.h"

namespace vardeko {

// A failed whole-file operation, and whether opening (or creating) the file failed or moving its bytes.
class FileError : public std::system_error {
public:
    enum class Stage { Open, Transfer };
    FileError(Stage stage, int error) : std::system_error(error, std::generic_category()), stage_(stage) {}
    Stage stage() const { return stage_; }

private:
    Stage stage_;
};

// The file's bytes. Throws FileError.
std::string read_file(const std::filesystem::path& path);

// What is left to read of an open file. Throws FileError, with EFBIG once more than `limit` bytes come.
std::string read_all(const Descriptor& file, std::size_t limit = std::string::npos);
// Writes exactly `contents` to an open file and closes it. Throws FileError.
void write_all_and_close(Descriptor file, std::string_view contents);

// Writes `contents` to a new file beside `path`, then renames it over `path`: the file holds either the
// old or the new contents. The folder must exist. Throws FileError; nothing is left behind then.
void replace_file(const std::filesystem::path& path, std::string_view contents);

// Removes what replacements of `path` left behind when the process ended before their rename. Only
// for files that no other process replaces at the same time; failures are ignored.
void remove_unfinished_replacements(const std::filesystem::path& path);

}  // namespace vardeko
