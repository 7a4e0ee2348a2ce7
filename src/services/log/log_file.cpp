/*
 * Gets the log file ready at start: the folder is created, a file grown past the limit is renamed
 * to a time-stamped name, and the file is opened for appending so that earlier lines stay.
 */
#include "services/log/log_file.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/os_error.h"
#include "services/log/log_line.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

void move_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw std::runtime_error("failed to move the log file " + from.string() + " to " + to.string() + ": " +
                                 os_error_text(error));
}

void move_aside_when_grown(const fs::path& file, const std::string& name, const std::tm& now) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // A missing file gives an error and is left alone; a file of 1'000'001 bytes is moved, one of
    // 1'000'000 stays.
    if (error || size <= kLogFileLimit) return;
    const fs::path target = file.parent_path() / moved_aside_name(name, now);
    // Two starts within one second give the same name; the earlier file is kept beside it.
    if (fs::exists(target, error)) move_file(target, fs::path(target) += ".bak");
    move_file(file, target);
}

}  // namespace

FileHandle open_log_file(const fs::path& folder, const std::string& name, const std::tm& now) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("failed to create the log folder " + folder.string() + ": " + os_error_text(error));
    const fs::path file = folder / (name + ".log");
    move_aside_when_grown(file, name, now);
    // Append mode creates the file when it is missing or was just moved aside; errno is read right
    // after the failing fopen.
    FileHandle handle(std::fopen(file.c_str(), "ab"));
    if (!handle)
        throw std::runtime_error("failed to open the log file " + file.string() + ": " +
                                 os_error_text(std::error_code(errno, std::generic_category())));
    return handle;
}

}  // namespace vardeko
