/*
 * Turns errno into a system-category error_code, and writes a failure as its message and code, or
 * as a host refusal's message alone.
 */
#include "platform/os_error.h"

#include <fmt/format.h>

#include <cerrno>

#include "platform/file_refusal.h"

namespace vardeko {

std::error_code last_os_error() { return {errno, std::system_category()}; }

std::string os_error_text(const std::error_code& error) {
    if (is_file_refusal(error)) return error.message();
    return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace vardeko
