#include "shell/file_grants.h"

#include <algorithm>

namespace vardeko {

namespace {

std::vector<std::string> folder_entries(const std::filesystem::path& folder, bool recursive) {
    return {folder.string(), (folder / (recursive ? "**" : "*")).string()};
}

}  // namespace

void FileGrants::allow_file(const std::filesystem::path& path) { append(GrantKind::Allowed, {path.string()}); }

void FileGrants::allow_folder(const std::filesystem::path& folder, bool recursive) {
    append(GrantKind::Allowed, folder_entries(folder, recursive));
}

void FileGrants::deny_file(const std::filesystem::path& path) { append(GrantKind::Denied, {path.string()}); }

void FileGrants::deny_folder(const std::filesystem::path& folder, bool recursive) {
    append(GrantKind::Denied, folder_entries(folder, recursive));
}

void FileGrants::add_listener(Listener listener) {
    std::lock_guard guard(listeners_lock_);
    listeners_.push_back(std::move(listener));
}

std::vector<std::string> FileGrants::allowed() const {
    std::lock_guard guard(allowed_lock_);
    return allowed_;
}

std::vector<std::string> FileGrants::denied() const {
    std::lock_guard guard(denied_lock_);
    return denied_;
}

FileGrants::Lists FileGrants::snapshot() const {
    std::lock_guard allowed_guard(allowed_lock_);
    std::lock_guard denied_guard(denied_lock_);
    return {allowed_, denied_};
}

void FileGrants::append(GrantKind kind, std::vector<std::string> paths) {
    {
        auto& lock = kind == GrantKind::Allowed ? allowed_lock_ : denied_lock_;
        auto& list = kind == GrantKind::Allowed ? allowed_ : denied_;
        std::lock_guard guard(lock);
        for (auto& path : paths)
            if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    }
    // Listeners run without the list locks, so they may read the lists again.
    std::vector<Listener> listeners;
    {
        std::lock_guard guard(listeners_lock_);
        listeners = listeners_;
    }
    for (const auto& listener : listeners) listener(kind, paths.front());
}

}  // namespace vardeko
