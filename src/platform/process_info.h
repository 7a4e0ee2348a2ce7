#pragma once
// What this process was started with.

#include <optional>
#include <string>
#include <vector>

namespace vardeko {

// The arguments, the program's own path first.
std::vector<std::string> command_line();
// Nothing when the folder cannot be determined (it was removed, or is out of reach).
std::optional<std::string> working_folder();

}  // namespace vardeko
