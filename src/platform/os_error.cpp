#include "platform/os_error.h"

#include <fmt/format.h>

namespace vardeko {

std::string os_error_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace vardeko
