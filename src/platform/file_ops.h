#pragma once
// Folder and file operations that keep the system's own error numbers, which the page's error texts carry.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace vardeko {

// One rename of the system: replaces an existing file at the target, fails across file systems.
std::error_code rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
std::error_code make_directory(const std::filesystem::path& path, bool with_parents);

struct FolderEntry {
    std::string name;  // as the system gives it, not necessarily UTF-8
    bool is_directory;
    bool is_file;
    bool is_symlink;
};

// The folder's direct entries in the system's order; what an entry leads to is found by following
// links, and any entry that cannot be examined fails the whole listing.
std::variant<std::vector<FolderEntry>, std::error_code> list_folder(const std::filesystem::path& path);

// Reads a file one line at a time; a line ends at "\n", which is not part of it, nor a "\r" before it.
class LineReader {
public:
    // Nothing when the file cannot be opened; `error` then tells why.
    static std::unique_ptr<LineReader> open(const std::filesystem::path& path, std::error_code& error);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, nothing at the end of the file; `error` is set when reading fails.
    std::optional<std::string> next(std::error_code& error);

private:
    explicit LineReader(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

}  // namespace vardeko
