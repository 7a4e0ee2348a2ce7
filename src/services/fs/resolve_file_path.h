#pragma once
// The check every file request makes for each path it names, before the disk is changed or read.

#include <filesystem>
#include <string>

#include "platform/file_ops.h"
#include "services/fs/file_access.h"
#include "shell/request.h"

namespace vardeko {

// The absolute path a request's argument names, and the check its operation makes once the path is
// opened: where it really leads must lie inside what the page may reach (the file service's scope,
// the scopes the request's grants name, the files and folders granted at run time), else the
// operation stops with "forbidden path: <path>" before it acts.
struct RequestedPath {
    std::filesystem::path path;
    PathCheck check;
};

// Throws with the page's failure text when the argument is no usable path. The check refers to the
// request and the access, which must outlive it.
RequestedPath resolve_file_path(const std::string& argument, const Json& options, const Request& request,
                                const FileAccess& access, FileUse use);

}  // namespace vardeko
