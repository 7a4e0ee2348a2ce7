#pragma once
// Files and folders the user gave the page at run time (dialogs, drops), beside the fixed scopes.
// Each grant is prepared for testing when it is made, so a check costs the same with ten grants
// as with ten thousand.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "shell/path_rules.h"

namespace vardeko {

enum class GrantKind { Allowed, Denied };

// Where a grant comes from. One the user makes now (a dialog, a drop) reaches what its path leads
// to at this moment, and is stored as that place. One stored by an earlier run is taken as stored:
// its path is never resolved anew, so a link put in its place since then leads nowhere.
enum class GrantOrigin { Chosen, Stored };

class FileGrants {
public:
    using Listener = std::function<void(GrantKind kind, const std::string& path)>;

    void allow_file(const std::filesystem::path& path, GrantOrigin origin = GrantOrigin::Chosen);
    // Grants the folder itself and everything below it (recursive) or its direct entries.
    void allow_folder(const std::filesystem::path& folder, bool recursive, GrantOrigin origin = GrantOrigin::Chosen);
    void deny_file(const std::filesystem::path& path, GrantOrigin origin = GrantOrigin::Chosen);
    // Lets the page write exactly this file, in this run only: the grant is not among the stored
    // ones, and no listener hears of it. The save dialog gives it for the path the user chose.
    void allow_writing(const std::filesystem::path& path);
    void deny_folder(const std::filesystem::path& folder, bool recursive, GrantOrigin origin = GrantOrigin::Chosen);

    // Keeps the file out of every change a file request can make (writing, creating, moving,
    // replacing): the file itself and each folder that holds it, since a folder moved aside could
    // come back holding another file of that name.
    void protect_file(const std::filesystem::path& path);
    // The same for a folder, and for everything in it at any depth.
    void protect_folder(const std::filesystem::path& folder);

    void add_listener(Listener listener);

    // Whether a grant of the kind reaches the path (absolute, in canonical form).
    bool allows(const std::string& path) const;
    bool denies(const std::string& path) const;
    bool protects(const std::string& path) const;
    bool lets_write(const std::string& path) const;
    // Whether the path lies inside a folder granted by an allowed folder grant: a folder's own path
    // is not inside it.
    bool lets_move(const std::string& path) const;

    // The stored form of the grants, in the order they were made, each text once: a file is its
    // path; a folder is its path and, beside it, its path with "**" (recursive) or "*" appended. A
    // chosen grant's path is where it led when it was made, links resolved.
    std::vector<std::string> allowed() const;
    std::vector<std::string> denied() const;

    struct Lists {
        std::vector<std::string> allowed;
        std::vector<std::string> denied;
    };
    // Both lists as they stood at one moment: the allowed lock is taken first, then the denied one.
    Lists snapshot() const;

private:
    struct Grants {
        std::vector<std::string> stored;
        std::unordered_set<std::string> known;  // the stored texts, to keep each once
        PathRules rules;
    };
    void protect(const std::filesystem::path& path, bool with_contents);
    void add_file(GrantKind kind, const std::filesystem::path& path, GrantOrigin origin);
    void add_folder(GrantKind kind, const std::filesystem::path& folder, bool recursive, GrantOrigin origin);
    // `forms` are those the grant is matched in; `inside` is how far an allowed folder grant reaches
    // below its folder.
    void append(GrantKind kind, const std::vector<std::string>& stored, const std::vector<std::string>& forms,
                std::initializer_list<Reach> reaches, std::optional<Reach> inside = std::nullopt);

    mutable std::mutex allowed_lock_;
    mutable std::mutex denied_lock_;
    mutable std::mutex listeners_lock_;
    Grants allowed_;
    Grants denied_;
    PathRules writable_;  // under the allowed lock
    PathRules inside_folders_;  // under the allowed lock
    PathRules protected_;  // under the denied lock
    std::vector<Listener> listeners_;
};

}  // namespace vardeko
