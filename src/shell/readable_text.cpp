/*
 * Returns the text itself when it has at most limit bytes, so exactly limit passes. Otherwise
 * throws, giving both the size and the limit.
 */
#include "shell/readable_text.h"

#include <stdexcept>

namespace vardeko {

const std::string& readable(const std::string& text, std::size_t limit, const std::string& what) {
    if (text.size() > limit)
        throw std::invalid_argument(what + " is too long to be shown: " + std::to_string(text.size()) +
                                    " bytes, at most " + std::to_string(limit));
    return text;
}

}  // namespace vardeko
