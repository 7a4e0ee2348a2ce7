/*
 * Records which service keeps a file under every form PathRules::forms_of gives for its path, so
 * either form finds the same keeper. claim checks all forms before it writes any of them.
 */
#include "shell/service_files.h"

#include "shell/path_rules.h"

namespace vardeko {

bool ServiceFiles::claim(const std::string& service, const std::filesystem::path& file) {
    const auto forms = PathRules::forms_of(file);
    std::lock_guard guard(lock_);
    for (const auto& form : forms) {
        auto found = keepers_.find(form);
        if (found != keepers_.end() && found->second != service) return false;
    }
    // emplace leaves an existing entry in place, and the loop above proved any such entry belongs
    // to this same service.
    for (const auto& form : forms) keepers_.emplace(form, service);
    return true;
}

std::optional<std::string> ServiceFiles::keeper(const std::filesystem::path& file) const {
    const auto forms = PathRules::forms_of(file);
    std::lock_guard guard(lock_);
    for (const auto& form : forms)
        if (auto found = keepers_.find(form); found != keepers_.end()) return found->second;
    return std::nullopt;
}

}  // namespace vardeko
