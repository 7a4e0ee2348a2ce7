#pragma once
// Where a name given by the page may put one of the program's own files (a database, a settings
// store): directly in the folder that holds such files, never elsewhere.

#include <filesystem>
#include <optional>
#include <string>

namespace vardeko {

// The file that `name` names in `folder`: a relative name is taken in the folder, an absolute one is
// used as it is. Nothing unless the result, in normal form, is an entry of the folder itself whose
// name does not begin with "." (hidden names belong to the host: the scope file, the window state,
// the temporaries of a file being replaced).
std::optional<std::filesystem::path> file_in_folder(const std::filesystem::path& folder, const std::string& name);

}  // namespace vardeko
