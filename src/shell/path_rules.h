#pragma once
// Literal paths, each with how far it reaches, looked up by the ancestors of a tested path: a test
// costs one lookup per component of the tested path, however many rules there are. Paths compare
// by their exact bytes, as the system's own names do; "/" is the only separator.

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace vardeko {

enum class Reach {
    Exact,    // the path itself
    Entries,  // the direct entries of the folder, not the folder
    Tree,     // everything below the folder at any depth, not the folder
};

class PathRules {
public:
    // The forms a rule for the path is kept in: as given (in normal form) and with its existing
    // leading part made canonical, so that it meets a tested path that came through a link. Touches
    // the disk, so it is made before a lock is taken.
    static std::vector<std::string> forms_of(const std::filesystem::path& path);
    void add(const std::vector<std::string>& forms, Reach reach);
    // Whether a rule reaches the path, which must be absolute and in canonical form.
    bool covers(const std::string& key) const;

private:
    std::unordered_set<std::string> exact_;
    std::unordered_set<std::string> entries_;
    std::unordered_set<std::string> tree_;
};

// The path absolute and without ".", ".." or empty components or a trailing "/".
std::filesystem::path normal_path(const std::filesystem::path& path);

}  // namespace vardeko
