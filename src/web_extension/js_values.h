#pragma once
// Values made for the page's script from the channel's bytes.

#include <jsc/jsc.h>

#include <string_view>

namespace vardeko::channel {

// A JS string of UTF-8 text, which needs no terminating NUL.
JSCValue* string_of(JSCContext* context, std::string_view text);
// The value of a JSON text; null when it is no JSON.
JSCValue* parse_json(JSCContext* context, std::string_view json);

}  // namespace vardeko::channel
