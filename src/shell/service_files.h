#pragma once
// Files that one host service keeps for itself (a database with its journals, a settings file): no
// other service reads, moves or writes them, whatever folders the desktop gives each service. Two
// folders may be one (XDG_DATA_HOME equal to XDG_CONFIG_HOME, or a link from one to the other), so
// a file is known by its written and by its resolved form.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vardeko {

class ServiceFiles {
public:
    // Keeps the file for `service`; false when another service keeps it already.
    bool claim(const std::string& service, const std::filesystem::path& file);
    // The service that keeps the file, if one does.
    std::optional<std::string> keeper(const std::filesystem::path& file) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::string> keepers_;  // by each form of a file's path
};

}  // namespace vardeko
