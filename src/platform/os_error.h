#pragma once
// The host's form of a system failure: the system's message, then its code.

#include <string>
#include <system_error>

namespace vardeko {

// The failure that errno names now.
std::error_code last_os_error();

// "<message> (os error <code>)", for example "Permission denied (os error 13)"; a refusal of the
// host's own (FileRefusal) is its message alone, since the system gave no code.
std::string os_error_text(const std::error_code& error);

}  // namespace vardeko
