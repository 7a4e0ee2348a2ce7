#pragma once
// UTF-8 checks shared by the services.

#include <string>
#include <string_view>

#include "shell/request.h"

namespace vardeko {

bool is_valid_utf8(std::string_view text);
// Replaces every invalid sequence by U+FFFD.
std::string to_valid_utf8(std::string_view text);
Bytes to_valid_utf8(const Bytes& bytes);

}  // namespace vardeko
