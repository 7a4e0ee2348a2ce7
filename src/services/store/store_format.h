#pragma once
// The settings file's text: the layout that the file keeps byte for byte.

#include <cstddef>
#include <string>

#include "shell/request.h"

namespace vardeko {

// The layout is written level by level on the stack, so a value may nest this many objects and
// arrays inside each other (the file's own outer object counts as one), and not more.
inline constexpr std::size_t kStoreMaxDepth = 128;

// Whether the value nests more objects and arrays inside each other than `limit`; a plain value
// counts none. Looks at each level without recursing, so any depth can be tested.
bool nested_deeper_than(const Json& value, std::size_t limit);

// Two blanks per level, ": " after a name, "{}" and "[]" when empty, members by name in byte order,
// integers as integers, other numbers in their shortest form that reads back the same, text as is
// apart from JSON's escapes, no line end after the last bracket.
std::string format_store(const Json& entries);

}  // namespace vardeko
