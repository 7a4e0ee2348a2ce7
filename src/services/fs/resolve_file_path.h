#pragma once
// The check every file request makes for each path it names, before the disk is touched.

#include <filesystem>
#include <string>

#include "services/fs/file_access.h"
#include "shell/request.h"

namespace vardeko {

// The absolute path the request may act on. Throws with the page's failure text when the argument
// is no usable path or lies outside what the page may reach: the file service's scope, the scopes
// the request's grants name, and the files and folders granted at run time.
std::filesystem::path resolve_file_path(const std::string& argument, const Json& options, const Request& request,
                                        const FileAccess& access, FileUse use);

}  // namespace vardeko
