#pragma once
// The page's request grants, fixed at build time, and the check every request passes first.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/request.h"

namespace vardeko {

// Where the requesting page comes from: the program's own page, or anywhere else.
struct RequestOrigin {
    bool local = false;
    std::string url;  // the page address, kept for a remote origin
};

RequestOrigin origin_of(const std::string& page_url);

struct RequestGrant {
    bool local = true;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    std::optional<int> scope;  // request scope number
};

struct ScopeEntry {
    std::string path;
};

struct PathScope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

// The text every refused request fails with.
std::string refusal_text(const std::string& request_name);

// Read-only once built, so checks from any thread need no lock.
class PermissionSet {
public:
    using Grants = std::map<std::string, std::vector<RequestGrant>>;

    PermissionSet() = default;
    PermissionSet(Grants allowed, Grants denied, std::map<int, PathScope> request_scopes,
                  std::map<std::string, PathScope> service_scopes);

    // Parses the compiled configuration; throws std::runtime_error on a malformed set.
    static PermissionSet from_json(const Json& config);

    // The grants that let the request through, or the refusal text.
    std::variant<std::vector<const RequestGrant*>, Failure> check(const std::string& name, const Caller& caller) const;

    const PathScope* request_scope(int number) const;
    const PathScope* service_scope(const std::string& service) const;
    const Grants& allowed() const { return allowed_; }

private:
    Grants allowed_;
    Grants denied_;
    std::map<int, PathScope> request_scopes_;
    std::map<std::string, PathScope> service_scopes_;
};

// Path-style wildcard match: "*" and "?" stay within one "/"-separated component.
bool matches_label_pattern(const std::string& pattern, const std::string& label);

}  // namespace vardeko
