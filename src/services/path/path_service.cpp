/*
 * Answers path|resolve_directory. base_folder picks one of the host's known folders by its number,
 * and path_inside appends the page's relative path below it, so the reply is a path string under
 * that folder.
 */
#include "services/path/path_service.h"

#include <stdexcept>

#include "shell/host.h"

namespace vardeko {

// A pointer to the chosen optional lets one check after the switch cover all six folders. The
// handler's default of -1 falls to the throw.
std::filesystem::path base_folder(const KnownFolders& folders, int number) {
    const std::optional<std::filesystem::path>* folder = nullptr;
    switch (number) {
        case kDocumentDirectory: folder = &folders.documents; break;
        case kResourceDirectory: folder = &folders.resource; break;
        case kAppConfigDirectory: folder = &folders.app_config; break;
        case kAppDataDirectory: folder = &folders.app_data; break;
        case kAppLogDirectory: folder = &folders.app_log; break;
        case kHomeDirectory: folder = &folders.home; break;
        default: throw std::runtime_error("unknown base directory " + std::to_string(number));
    }
    if (!*folder) throw std::runtime_error("unknown path");
    return **folder;
}

// Example: folder /data and "/../a/./b" give /data/_root_/_up_/a/b. A root becomes "_root_", ".."
// becomes "_up_", and "." and empty parts are dropped.
std::filesystem::path path_inside(const std::filesystem::path& folder, const std::string& relative) {
    std::filesystem::path result = folder;
    const std::filesystem::path input(relative);
    if (input.has_root_directory()) result /= "_root_";
    for (const auto& component : input.relative_path()) {
        const std::string name = component.string();
        if (name.empty() || name == ".") continue;
        result /= name == ".." ? std::string("_up_") : name;
    }
    return result;
}

PathService::PathService() : Service("path") {
    on("resolve_directory", [this](Request& request, const Reply& reply) {
        const auto folder = base_folder(host_->folders(), request.args.value("directory", -1));
        reply.ok(path_inside(folder, request.args.value("path", "")).string());
    });
}

}  // namespace vardeko
