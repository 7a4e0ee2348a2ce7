#pragma once
// Renaming an entry to a name only while that name is free, on every file system that can rename.

#include <filesystem>
#include <functional>
#include <system_error>

namespace vardeko {

// Gives `from` in `from_folder` the name `to` in `to_folder`, never replacing what is there (EEXIST
// then). Where the file system refuses no-replace renames, a second link is made and the first
// removed; where it refuses hard links too, the name is checked just before a plain rename.
std::error_code rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to);

// Called once per run, the first time a rename has to rely on the check: `folder` is where the name
// was checked. Set before the first rename.
using CheckedRenameNotice = std::function<void(const std::filesystem::path& folder)>;
void on_first_checked_rename(CheckedRenameNotice notice);

}  // namespace vardeko
