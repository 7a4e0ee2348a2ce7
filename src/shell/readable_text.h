#pragma once
// Texts the host hands the toolkit to show a person: a window's title, a dialog's title, message,
// button and file types. The toolkit lays out a text whole before it shows any of it, and one of
// many megabytes stalls the window for minutes or ends the program, though nobody could read it.
// So each is bounded to what a person reads there.

#include <cstddef>
#include <string>

namespace vardeko {

// A title, a button's label, a file type's name: one line.
inline constexpr std::size_t kMaxLineBytes = 1024;
// A dialog's message, or all names and extensions of a dialog's file types together.
inline constexpr std::size_t kMaxMessageBytes = 16 * 1024;

// The text, when it has at most `limit` bytes; throws std::invalid_argument naming `what` otherwise.
const std::string& readable(const std::string& text, std::size_t limit, const std::string& what);

}  // namespace vardeko
