/*
 * Packs a start's working folder and arguments into one NUL-ended text, and splits such a text
 * back into its parts.
 */
#include "services/single_instance/hand_over.h"

#include "shell/utf8.h"

namespace vardeko {

// Example: "/home/a" and {"app", "-v"} give "/home/a|app|-v" and a NUL. The bar after the folder
// is written even when there are no arguments.
std::string hand_over_data(const std::optional<std::string>& working_folder,
                           const std::vector<std::string>& arguments) {
    std::string data = working_folder && is_valid_utf8(*working_folder) ? *working_folder : std::string();
    data += '|';
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) data += '|';
        data += arguments[i];
    }
    data += '\0';
    return data;
}

HandOver parse_hand_over(std::string_view data) {
    const std::string text = to_valid_utf8(data.substr(0, data.find('\0')));
    std::vector<std::string> parts;
    // The last part is pushed before the loop stops at npos, so parts always holds at least one
    // entry and front() has something to move.
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    HandOver hand_over;
    hand_over.working_folder = std::move(parts.front());
    hand_over.arguments.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
    return hand_over;
}

}  // namespace vardeko
