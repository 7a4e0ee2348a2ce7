/*
 * Builds the failure texts of file requests by joining a fixed lead, the path's string and the
 * error; the error-code form first turns the code into text.
 */
#include "services/fs/file_texts.h"

#include "platform/os_error.h"

namespace vardeko {

std::string open_failure_text(const std::filesystem::path& path, const std::error_code& error) {
    return open_failure_text(path, os_error_text(error));
}

std::string open_failure_text(const std::filesystem::path& path, const std::string& error) {
    return "failed to open file at path: " + path.string() + " with error: " + error;
}

std::string read_failure_text(const std::filesystem::path& path, const std::string& error) {
    return "failed to read file as text at path: " + path.string() + " with error: " + error;
}

}  // namespace vardeko
