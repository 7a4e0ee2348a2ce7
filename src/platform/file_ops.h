#pragma once
// The file operations of the page's requests. Each looks its paths up once, asks its check where
// they lead as the system opened them, and then acts through what it opened: what was checked is
// what is read, written, listed or moved. The system's own error numbers are kept, since the
// page's error texts carry them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace vardeko {

// Asked before an operation acts on a path: `given` as the caller named it, `where` where it leads
// (nothing when that cannot be told). Throws to stop the operation before anything is done.
using PathCheck = std::function<void(const std::filesystem::path& given,
                                     const std::optional<std::filesystem::path>& where)>;

// Whether a file, a folder or a link's target is there; a path that cannot be opened is not.
bool path_exists(const std::filesystem::path& path, const PathCheck& check);

// The file's bytes. Throws FileError, with EFBIG for a file of more than `limit` bytes, before it is read
// when its size says so (a growing file or one of the system's, which tells no size, on the way).
// What is no regular file is refused before it is opened (see not_regular), and the open waits for nothing.
std::string read_whole_file(const std::filesystem::path& path, const PathCheck& check, std::size_t limit);

// What the file's status says of it, read through the same checked, non-blocking opening as its
// bytes: what is no regular file is refused alike.
struct FileStatus {
    std::uintmax_t size;
    // Milliseconds since the epoch, with the fraction the file system keeps.
    double modified_ms;
};
std::variant<FileStatus, std::error_code> file_status(const std::filesystem::path& path, const PathCheck& check);

struct FolderEntry {
    std::string name;  // as the system gives it, not necessarily UTF-8
    bool is_directory;
    bool is_file;
    bool is_symlink;
};

// The folder's direct entries in the system's order; what an entry leads to is found by following
// links, and an entry that cannot be examined (a link that leads nowhere, one without access) is
// left out: it is no plain file or folder.
std::variant<std::vector<FolderEntry>, std::error_code> list_folder(const std::filesystem::path& path,
                                                                    const PathCheck& check);

// Reads a regular file one line at a time, opened as read_whole_file opens it; a line ends at "\n",
// which is not part of it, nor a "\r" before it.
class LineReader {
public:
    // Nothing when the file cannot be opened; `error` then tells why.
    static std::unique_ptr<LineReader> open(const std::filesystem::path& path, const PathCheck& check,
                                            std::error_code& error);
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
