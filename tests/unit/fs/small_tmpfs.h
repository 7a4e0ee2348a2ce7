#pragma once
// A small file system of the test's own: a tmpfs mounted on a folder, which a test fills or makes
// read-only. Mounting needs root (as in CI); the tests that need it are skipped elsewhere.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace vardeko::testing {

class SmallTmpfs {
public:
    SmallTmpfs(const std::filesystem::path& at, const std::string& size) : at_(at), options_("size=" + size) {
        std::filesystem::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options_.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    bool make_read_only() const {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
    }

private:
    std::filesystem::path at_;
    std::string options_;
    bool mounted_ = false;
    std::string why_;
};

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace vardeko::testing
