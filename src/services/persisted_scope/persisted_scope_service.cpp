#include "services/persisted_scope/persisted_scope_service.h"

#include <string_view>
#include <system_error>

#include "platform/whole_file.h"
#include "services/persisted_scope/scope_file.h"
#include "shell/host.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScopeFileName = ".persisted-scope";

// A stored folder grant ends in "**" (recursive) or "*" (direct entries); anything else is a file.
void restore_entry(const std::string& stored, FileGrants& grants, GrantKind kind) {
    const std::string entry = repair_scope_entry(stored);
    const fs::path path(entry);
    const std::string last = path.filename().string();
    const fs::path folder = last == "**" || last == "*" ? path.parent_path() : path;
    const bool allow = kind == GrantKind::Allowed;
    if (std::string_view(entry).ends_with("*")) {
        const bool recursive = std::string_view(entry).ends_with("**");
        allow ? grants.allow_folder(folder, recursive) : grants.deny_folder(folder, recursive);
    } else {
        allow ? grants.allow_file(path) : grants.deny_file(path);
    }
}

}  // namespace

void PersistedScopeService::setup(Host& host) {
    const auto& app_data = host.folders().app_data;
    if (!app_data) return;
    grants_ = &host.file_grants();
    scope_file_ = *app_data / kScopeFileName;
    grants_->deny_file(scope_file_);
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
    for (const auto& entry : scope->allowed) restore_entry(entry, *grants_, GrantKind::Allowed);
    for (const auto& entry : scope->denied) restore_entry(entry, *grants_, GrantKind::Denied);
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
