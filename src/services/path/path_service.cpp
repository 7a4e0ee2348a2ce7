#include "services/path/path_service.h"

#include "shell/host.h"

namespace vardeko {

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
        const int directory = request.args.value("directory", -1);
        if (directory != kResourceDirectory) {
            reply.fail("unknown base directory " + std::to_string(directory));
            return;
        }
        const auto& resource = host_->folders().resource;
        if (!resource) {
            reply.fail("unknown path");
            return;
        }
        reply.ok(path_inside(*resource, request.args.value("path", "")).string());
    });
}

}  // namespace vardeko
