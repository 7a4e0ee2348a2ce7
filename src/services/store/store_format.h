#pragma once
// The settings file's text: the layout that the file keeps byte for byte.

#include <string>

#include "shell/request.h"

namespace vardeko {

// Two blanks per level, ": " after a name, "{}" and "[]" when empty, members by name in byte order,
// integers as integers, other numbers in their shortest form that reads back the same, text as is
// apart from JSON's escapes, no line end after the last bracket.
std::string format_store(const Json& entries);

}  // namespace vardeko
