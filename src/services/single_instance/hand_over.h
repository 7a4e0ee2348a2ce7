#pragma once
// What a second start hands to the running instance: its working folder and its command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardeko {

// The tag of a start's hand-over; messages with any other tag are answered and ignored.
inline constexpr std::uint32_t kHandOverTag = 1542;

struct HandOver {
    std::string working_folder;
    std::vector<std::string> arguments;  // the program's own path first
};

// "<working folder>|<arg0>|<arg1>...", ended by one NUL byte; the folder is left empty when it is
// unknown or not UTF-8.
std::string hand_over_data(const std::optional<std::string>& working_folder,
                           const std::vector<std::string>& arguments);
// The data up to its first NUL byte, as UTF-8 (invalid sequences become U+FFFD), split at every "|".
// Folder or arguments holding "|" come back split further; nothing depends on them.
HandOver parse_hand_over(std::string_view data);

}  // namespace vardeko
