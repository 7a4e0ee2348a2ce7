/*
 * Parses a page request's JSON in two passes: a bracket scan first rejects text nested past
 * kMaxRequestDepth before the library sees it, then the library parses. A failure of either pass
 * leaves as a MalformedRequest whose message begins "malformed request: ".
 */
#include "shell/request_json.h"

#include <string>

namespace vardeko {

namespace {

// Counts brackets outside texts only; whatever else is wrong with the text, the parser says.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_text = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            // A backslash skips the next character, so in "a\"[" the escaped quote does not end
            // the text and the bracket after it is not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            // With limit 128, the 129th open bracket returns true at once, and the rest of the
            // text is not scanned.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parse_request_json(std::string_view text) {
    if (nests_deeper_than(text, kMaxRequestDepth))
        throw MalformedRequest("malformed request: a value nests deeper than " + std::to_string(kMaxRequestDepth) +
                               " levels");
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        throw MalformedRequest(std::string("malformed request: ") + error.what());
    }
}

}  // namespace vardeko
