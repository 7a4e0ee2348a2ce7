#pragma once
// Moving a file into another folder without ever replacing one that is there, on one file system or
// across two, so that no file is lost on the way.

#include <filesystem>
#include <system_error>
#include <variant>

#include "platform/file_ops.h"

namespace vardeko {

// Where the moved file now lies, as `to` names its folder, or why it was not moved.
using MoveOutcome = std::variant<std::filesystem::path, std::error_code>;

// Moves the entry at `from` (a regular file, or a link itself, never what it leads to) into the
// folder of `to`, whose last name must be the entry's own (FileRefusal::NameMustStay otherwise). An
// entry already in that folder stays where it is, and `to` names it. A name taken there is kept,
// and the entry gets the first free of numbered_name's forms instead (FileRefusal::NoFreeName when
// they run out). Across file systems
// the bytes are copied into the folder, flushed, put in place and only then removed at `from`; a
// failure on the way leaves the source as it was and nothing in the folder. Both paths are checked,
// `from` first with `leaving`, then `to` and each name tried with `arriving`.
MoveOutcome move_file(const std::filesystem::path& from, const std::filesystem::path& to, const PathCheck& leaving,
                      const PathCheck& arriving);

}  // namespace vardeko
