/*
 * Reads what the process was started with: its arguments as /proc keeps them, split at NUL bytes,
 * and the working folder, or nothing when it cannot be read.
 */
#include "platform/process_info.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vardeko {

std::vector<std::string> command_line() {
    // The arguments as the kernel keeps them, each ended by a NUL byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\0', start);
        // Without a closing NUL, end is npos and the rest of the text becomes the last argument;
        // an empty file gives no arguments.
        arguments.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

std::optional<std::string> working_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    if (error) return std::nullopt;
    return folder.string();
}

}  // namespace vardeko
