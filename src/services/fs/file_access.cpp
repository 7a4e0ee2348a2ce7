/*
 * Decides whether a file request may use a path. The constructor prepares the service scope, and
 * each request scope that an allowed grant names, once each. allows then gathers the service scope
 * with the scopes of the request's own grants, rejects on protection or on any deny entry, and
 * settles writes and moves by the run-time grants alone.
 */
#include "services/fs/file_access.h"

namespace vardeko {

namespace {

FileScope prepared(const PathScope& scope, const KnownFolders& folders) {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
    for (const auto& entry : scope.allow) allowed.push_back(entry.path);
    for (const auto& entry : scope.deny) denied.push_back(entry.path);
    return FileScope(allowed, denied, folders);
}

}  // namespace

FileAccess::FileAccess(const PermissionSet& permissions, const std::string& service, const KnownFolders& folders,
                       const FileGrants& grants)
    : folders_(folders), grants_(grants) {
    if (const PathScope* scope = permissions.service_scope(service)) service_scope_ = prepared(*scope, folders);
    // Each scope id named by an allowed grant is prepared once; an id with no scope in the
    // permission set is skipped, and later adds nothing to a request.
    for (const auto& [name, granted] : permissions.allowed())
        for (const RequestGrant& grant : granted)
            if (grant.scope && !request_scopes_.contains(*grant.scope))
                if (const PathScope* scope = permissions.request_scope(*grant.scope))
                    request_scopes_.emplace(*grant.scope, prepared(*scope, folders));
}

bool FileAccess::allows(const std::string& checked, const std::vector<const RequestGrant*>& request_grants,
                        FileUse use) const {
    if (use != FileUse::Read && grants_.protects(checked)) return false;
    std::vector<const FileScope*> scopes{&service_scope_};
    for (const RequestGrant* grant : request_grants)
        if (grant->scope)
            if (auto it = request_scopes_.find(*grant->scope); it != request_scopes_.end()) scopes.push_back(&it->second);

    // Deny entries, of the grants and of every gathered scope, win over any allow entry checked
    // below.
    if (grants_.denies(checked)) return false;
    for (const FileScope* scope : scopes)
        if (scope->denies(checked)) return false;
    // The fixed scopes' allow entries count for reads only (the program's language files): what the
    // page changes, the user chose.
    if (use == FileUse::Write) return grants_.lets_write(checked);
    if (use == FileUse::Move) return grants_.lets_move(checked);
    // A file moved onto the save path would be written over by the export that follows.
    if (use == FileUse::MoveInto) return grants_.lets_move(checked) && !grants_.lets_write(checked);
    // A read passes on a user grant or on an allow entry of any gathered scope.
    if (grants_.allows(checked)) return true;
    for (const FileScope* scope : scopes)
        if (scope->allows(checked)) return true;
    return false;
}

}  // namespace vardeko
