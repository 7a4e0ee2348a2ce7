#include "platform/os_error.h"

#include <fmt/format.h>

#include <cerrno>

namespace vardeko {

std::error_code last_os_error() { return {errno, std::system_category()}; }

std::string os_error_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace vardeko
