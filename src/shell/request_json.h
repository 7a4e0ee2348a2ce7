#pragma once
// The JSON texts of a page request (its arguments, its headers), read where the request arrives. A
// hostile page may nest a value as deep as its request's size allows; the JSON library reads any
// depth but writes and compares values by recursion, which such a value would take past the end of
// the stack. So no text nesting deeper than a page ever needs gets that far.

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "shell/request.h"

namespace vardeko {

// Objects and arrays inside each other; the page's own values nest a few levels.
inline constexpr std::size_t kMaxRequestDepth = 128;

// A request that cannot be read; the text is what the page gets.
struct MalformedRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value of the text. Throws MalformedRequest for a text that nests deeper than kMaxRequestDepth
// or is not JSON.
Json parse_request_json(std::string_view text);

}  // namespace vardeko
