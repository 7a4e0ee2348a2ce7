#include "services/persisted_scope/persisted_scope_service.h"

#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/whole_file.h"
#include "services/persisted_scope/scope_file.h"
#include "shell/host.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScopeFileName = ".persisted-scope";

// Every folder grant is stored as the folder's own path and, beside it, that path with "**"
// (recursive) or "*" appended. Only such a pair restores a folder grant: an entry that merely ends in
// "**" or "*" is a file or folder of that name, granted as itself and never as a pattern over its
// parent. Each is taken as stored: a path that leads elsewhere now than when it was granted reaches
// nothing, and its folder must be picked again.
void restore_entries(const std::vector<std::string>& entries, FileGrants& grants, GrantKind kind) {
    const std::unordered_set<std::string> listed(entries.begin(), entries.end());
    const bool allow = kind == GrantKind::Allowed;
    for (const auto& entry : entries) {
        const fs::path path(entry);
        const std::string last = path.filename().string();
        if ((last == "**" || last == "*") && listed.contains(path.parent_path().string())) {
            const bool recursive = last == "**";
            const fs::path folder = path.parent_path();
            allow ? grants.allow_folder(folder, recursive, GrantOrigin::Stored)
                  : grants.deny_folder(folder, recursive, GrantOrigin::Stored);
        } else {
            allow ? grants.allow_file(path, GrantOrigin::Stored) : grants.deny_file(path, GrantOrigin::Stored);
        }
    }
}

}  // namespace

void PersistedScopeService::setup(Host& host) {
    const auto& app_data = host.folders().app_data;
    if (!app_data) return;
    grants_ = &host.file_grants();
    scope_file_ = *app_data / kScopeFileName;
    grants_->deny_file(scope_file_);
    grants_->protect_file(scope_file_);
    // Saves run in this process only, and none has begun yet.
    remove_unfinished_replacements(scope_file_);
    std::error_code error;
    if (fs::exists(scope_file_, error)) {
        restore();
        save();
    }
    grants_->add_listener([this](GrantKind kind, const std::string&) {
        if (kind == GrantKind::Allowed) save();
    });
}

void PersistedScopeService::restore() {
    std::optional<PersistedScope> scope;
    try {
        scope = decode_scope(read_file(scope_file_));
    } catch (const std::system_error&) {
    }
    // An unreadable or damaged file restores nothing; the next save writes it anew.
    if (!scope) return;
    restore_entries(scope->allowed, *grants_, GrantKind::Allowed);
    restore_entries(scope->denied, *grants_, GrantKind::Denied);
}

void PersistedScopeService::save() {
    std::lock_guard guard(save_lock_);
    auto lists = grants_->snapshot();
    const auto bytes = encode_scope({std::move(lists.allowed), std::move(lists.denied)});
    std::error_code error;
    fs::create_directories(scope_file_.parent_path(), error);
    if (error) return;
    // Replaced whole, so that a save cut short cannot leave a damaged file that restores nothing.
    try {
        replace_file(scope_file_, bytes);
    } catch (const std::system_error&) {
    }
}

}  // namespace vardeko
