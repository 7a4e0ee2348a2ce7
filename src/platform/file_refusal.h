#pragma once
// Reasons of the host's own for not doing a file operation, carried as error codes beside the
// system's, so that a failure text is made the same way whichever of the two refused.

#include <system_error>

namespace vardeko {

enum class FileRefusal {
    NotRegularFile = 1,  // a pipe, device or socket, which a read could wait on for ever
    NameMustStay,        // a move that would rename the file
    NoFreeName,          // the name and every numbered form of it tried are taken
};

std::error_code make_error_code(FileRefusal refusal);

// Whether the code is one of the host's own, which has no number of the system's.
bool is_file_refusal(const std::error_code& error);

}  // namespace vardeko

template <>
struct std::is_error_code_enum<vardeko::FileRefusal> : std::true_type {};
