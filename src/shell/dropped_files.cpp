/*
 * Grants the page each dropped path according to what that path names at the moment of the grant.
 */
#include "shell/dropped_files.h"

namespace vardeko {

namespace fs = std::filesystem;

void grant_dropped_files(FileGrants& grants, const std::vector<fs::path>& dropped) {
    for (const auto& path : dropped) {
        std::error_code error;
        // This overload reports errors instead of throwing, so a vanished path gets a status that
        // is neither a folder nor existing and is skipped. Folders are granted recursively.
        const auto status = fs::status(path, error);
        if (fs::is_directory(status)) {
            grants.allow_folder(path, true);
        } else if (fs::exists(status)) {
            grants.allow_file(path);
        }
    }
}

}  // namespace vardeko
