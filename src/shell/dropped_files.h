#pragma once
// What a drop of files or folders on a window grants the page: each dropped file, and each dropped
// folder with everything below it, whether or not the page does anything with the drop.

#include <filesystem>
#include <vector>

#include "shell/file_grants.h"

namespace vardeko {

// A path that names nothing (any more) is passed over.
void grant_dropped_files(FileGrants& grants, const std::vector<std::filesystem::path>& dropped);

}  // namespace vardeko
