/*
 * Holds what the page may do with files. The allowed and denied sets each keep the stored texts
 * for listing and the rules for matching, under separate locks, next to the writable paths, the
 * protected paths and the folders whose contents may be moved. A grant matches every form that
 * PathRules gives for its path, and listeners hear of each allow or deny after the locks are
 * released. snapshot is the only method that takes both locks, allowed first and then denied.
 */
#include "shell/file_grants.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// The forms a grant is matched in; the last is the one it is stored as.
std::vector<std::string> matched_forms(const fs::path& path, GrantOrigin origin) {
    // A Stored grant is matched only in its normal_path form, which is also the text it is stored
    // as.
    if (origin == GrantOrigin::Stored) return {normal_path(path).string()};
    return PathRules::forms_of(path);
}

}  // namespace

void FileGrants::allow_file(const fs::path& path, GrantOrigin origin) { add_file(GrantKind::Allowed, path, origin); }

void FileGrants::allow_folder(const fs::path& folder, bool recursive, GrantOrigin origin) {
    add_folder(GrantKind::Allowed, folder, recursive, origin);
}

void FileGrants::deny_file(const fs::path& path, GrantOrigin origin) { add_file(GrantKind::Denied, path, origin); }

void FileGrants::allow_writing(const fs::path& path) {
    const auto forms = PathRules::forms_of(path);
    std::lock_guard guard(allowed_lock_);
    // Writing is allowed at exactly these forms of the path, not below them.
    writable_.add(forms, Reach::Exact);
}

void FileGrants::deny_folder(const fs::path& folder, bool recursive, GrantOrigin origin) {
    add_folder(GrantKind::Denied, folder, recursive, origin);
}

void FileGrants::protect_file(const fs::path& path) { protect(path, false); }

void FileGrants::protect_folder(const fs::path& folder) { protect(folder, true); }

// Each form is protected along with every folder above it, each exactly and not its contents:
// "/a/b/c" holds "/a/b/c", "/a/b", "/a" and "/", and the loop stops at the root, whose parent is
// itself. with_contents also covers the whole tree under each form.
void FileGrants::protect(const fs::path& path, bool with_contents) {
    const auto forms = PathRules::forms_of(path);
    std::vector<std::string> held;
    for (const auto& form : forms) {
        held.push_back(form);
        for (fs::path folder = fs::path(form).parent_path(); held.back() != folder.string(); folder = folder.parent_path())
            held.push_back(folder.string());
    }
    std::lock_guard guard(denied_lock_);
    protected_.add(held, Reach::Exact);
    if (with_contents) protected_.add(forms, Reach::Tree);
}

void FileGrants::add_listener(Listener listener) {
    std::lock_guard guard(listeners_lock_);
    listeners_.push_back(std::move(listener));
}

bool FileGrants::allows(const std::string& path) const {
    // Checks the allowed rules alone; denial and protection have their own queries.
    std::lock_guard guard(allowed_lock_);
    return allowed_.rules.covers(path);
}

bool FileGrants::denies(const std::string& path) const {
    std::lock_guard guard(denied_lock_);
    return denied_.rules.covers(path);
}

bool FileGrants::protects(const std::string& path) const {
    std::lock_guard guard(denied_lock_);
    return protected_.covers(path);
}

bool FileGrants::lets_write(const std::string& path) const {
    std::lock_guard guard(allowed_lock_);
    return writable_.covers(path);
}

bool FileGrants::lets_move(const std::string& path) const {
    std::lock_guard guard(allowed_lock_);
    // Set only by allowed folder grants, with the grant's own reach: Entries for a folder granted
    // without recursion, Tree for a recursive one. File grants add nothing here.
    return inside_folders_.covers(path);
}

std::vector<std::string> FileGrants::allowed() const {
    std::lock_guard guard(allowed_lock_);
    return allowed_.stored;
}

std::vector<std::string> FileGrants::denied() const {
    std::lock_guard guard(denied_lock_);
    return denied_.stored;
}

FileGrants::Lists FileGrants::snapshot() const {
    std::lock_guard allowed_guard(allowed_lock_);
    std::lock_guard denied_guard(denied_lock_);
    // The same lock order as any other code taking both locks would have to use.
    return {allowed_.stored, denied_.stored};
}

void FileGrants::add_file(GrantKind kind, const fs::path& path, GrantOrigin origin) {
    const auto forms = matched_forms(path, origin);
    // A file grant stores one text, its last form, and matches that file exactly in every form.
    append(kind, {forms.back()}, forms, {Reach::Exact});
}

// A folder grant reaches the folder itself as well as what lies below it.
void FileGrants::add_folder(GrantKind kind, const fs::path& folder, bool recursive, GrantOrigin origin) {
    const auto forms = matched_forms(folder, origin);
    const fs::path kept(forms.back());
    const Reach inside = recursive ? Reach::Tree : Reach::Entries;
    append(kind, {kept.string(), (kept / (recursive ? "**" : "*")).string()}, forms, {Reach::Exact, inside}, inside);
}

void FileGrants::append(GrantKind kind, const std::vector<std::string>& stored, const std::vector<std::string>& forms,
                        std::initializer_list<Reach> reaches, std::optional<Reach> inside) {
    {
        auto& lock = kind == GrantKind::Allowed ? allowed_lock_ : denied_lock_;
        auto& grants = kind == GrantKind::Allowed ? allowed_ : denied_;
        std::lock_guard guard(lock);
        for (const auto& text : stored)
            if (grants.known.insert(text).second) grants.stored.push_back(text);
        for (const Reach reach : reaches) grants.rules.add(forms, reach);
        if (kind == GrantKind::Allowed && inside) inside_folders_.add(forms, *inside);
    }
    // Listeners run without the list locks, so they may read the lists again.
    std::vector<Listener> listeners;
    {
        std::lock_guard guard(listeners_lock_);
        listeners = listeners_;
    }
    // Listeners get the first stored text, which is the folder itself for a folder grant; they are
    // called even for a repeated grant.
    for (const auto& listener : listeners) listener(kind, stored.front());
}

}  // namespace vardeko
