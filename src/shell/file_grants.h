#pragma once
// Files and folders the user gave the page at run time (dialogs, drops), beside the fixed scopes.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vardeko {

enum class GrantKind { Allowed, Denied };

class FileGrants {
public:
    using Listener = std::function<void(GrantKind kind, const std::string& path)>;

    void allow_file(const std::filesystem::path& path);
    // Grants the folder itself and, as a pattern, everything below it ("**") or its direct entries ("*").
    void allow_folder(const std::filesystem::path& folder, bool recursive);
    void deny_file(const std::filesystem::path& path);
    void deny_folder(const std::filesystem::path& folder, bool recursive);

    void add_listener(Listener listener);

    // Copies of the lists, in the order the grants were made; each path is held once.
    std::vector<std::string> allowed() const;
    std::vector<std::string> denied() const;

    struct Lists {
        std::vector<std::string> allowed;
        std::vector<std::string> denied;
    };
    // Both lists as they stood at one moment: the allowed lock is taken first, then the denied one.
    Lists snapshot() const;

private:
    void append(GrantKind kind, std::vector<std::string> paths);

    mutable std::mutex allowed_lock_;
    mutable std::mutex denied_lock_;
    mutable std::mutex listeners_lock_;
    std::vector<std::string> allowed_;
    std::vector<std::string> denied_;
    std::vector<Listener> listeners_;
};

}  // namespace vardeko
