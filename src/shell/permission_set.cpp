/*
 * Builds from the compiled JSON an allow table and a deny table of grants by request name, plus
 * numbered and per-service path scopes. check refuses a denied or unlisted name, then keeps the
 * allowed grants whose origin and label patterns fit the caller. Nothing changes after
 * construction.
 */
#include "shell/permission_set.h"

#include <fnmatch.h>

#include <stdexcept>

#include "shell/page_origin.h"

namespace vardeko {

RequestOrigin origin_of(const std::string& page_url) {
    // Only a page-origin address counts as local; any other keeps its address.
    if (is_page_origin_url(page_url)) return {true, {}};
    return {false, page_url};
}

std::string refusal_text(const std::string& request_name) {
    return "Command " + request_name + " not allowed by ACL";
}

bool matches_label_pattern(const std::string& pattern, const std::string& label) {
    // With FNM_PATHNAME, "main*" matches "main-2" but not "main/x".
    return fnmatch(pattern.c_str(), label.c_str(), FNM_PATHNAME) == 0;
}

PermissionSet::PermissionSet(Grants allowed, Grants denied, std::map<int, PathScope> request_scopes,
                             std::map<std::string, PathScope> service_scopes)
    : allowed_(std::move(allowed)),
      denied_(std::move(denied)),
      request_scopes_(std::move(request_scopes)),
      service_scopes_(std::move(service_scopes)) {}

namespace {

PathScope scope_from_json(const Json& j) {
    PathScope scope;
    // A missing "allow" or "deny" gives an empty list, while an entry without "path" throws from
    // at().
    for (const auto& e : j.value("allow", Json::array())) scope.allow.push_back({e.at("path").get<std::string>()});
    for (const auto& e : j.value("deny", Json::array())) scope.deny.push_back({e.at("path").get<std::string>()});
    return scope;
}

PermissionSet::Grants grants_from_json(const Json& names, const Json& grant_template, const Json& scoped) {
    PermissionSet::Grants grants;
    // Each name gets a copy of the same template; only its scope number depends on the name.
    for (const auto& name : names) {
        RequestGrant grant;
        grant.local = grant_template.at("origin").get<std::string>() == "local";
        grant.window_patterns = grant_template.at("windows").get<std::vector<std::string>>();
        grant.webview_patterns = grant_template.at("webviews").get<std::vector<std::string>>();
        const auto key = name.get<std::string>();
        if (scoped.contains(key)) grant.scope = scoped.at(key).get<int>();
        auto [it, fresh] = grants.try_emplace(key);
        // A name listed twice in one list throws, so each name holds exactly one grant.
        if (!fresh) throw std::runtime_error("request granted twice: " + key);
        it->second.push_back(std::move(grant));
    }
    return grants;
}

}  // namespace

PermissionSet PermissionSet::from_json(const Json& config) {
    const auto& grant_template = config.at("grant");
    const auto& scoped = config.at("requestScopeOf");
    std::map<int, PathScope> request_scopes;
    for (const auto& [number, scope] : config.at("requestScopes").items())
        request_scopes.emplace(std::stoi(number), scope_from_json(scope));
    std::map<std::string, PathScope> service_scopes;
    for (const auto& [service, scope] : config.at("serviceScopes").items())
        service_scopes.emplace(service, scope_from_json(scope));
    // Allow and deny are parsed apart, so a name may sit in both; check then lets deny win.
    return PermissionSet(grants_from_json(config.at("allow"), grant_template, scoped),
                         grants_from_json(config.at("deny"), grant_template, scoped), std::move(request_scopes),
                         std::move(service_scopes));
}

std::variant<std::vector<const RequestGrant*>, Failure> PermissionSet::check(const std::string& name,
                                                                             const Caller& caller) const {
    // Every refusal carries the same text, whether the name is denied, unlisted or matched by no
    // grant.
    const Failure refused{refusal_text(name)};
    if (denied_.count(name)) return refused;
    auto it = allowed_.find(name);
    if (it == allowed_.end()) return refused;

    const RequestOrigin origin = origin_of(caller.url);
    std::vector<const RequestGrant*> kept;
    for (const auto& grant : it->second) {
        // The set holds local grants only, so a remote page matches none.
        if (!grant.local || !origin.local) continue;
        auto matches = [](const std::vector<std::string>& patterns, const std::string& label) {
            for (const auto& p : patterns)
                if (matches_label_pattern(p, label)) return true;
            return false;
        };
        // A match on either the web view label or the window label keeps the grant.
        if (matches(grant.webview_patterns, caller.webview) || matches(grant.window_patterns, caller.window))
            kept.push_back(&grant);
    }
    if (kept.empty()) return refused;
    return kept;
}

// Returns nullptr for an unknown number; the pointer lives as long as the set.
const PathScope* PermissionSet::request_scope(int number) const {
    auto it = request_scopes_.find(number);
    return it == request_scopes_.end() ? nullptr : &it->second;
}

// Returns nullptr for a service with no scope.
const PathScope* PermissionSet::service_scope(const std::string& service) const {
    auto it = service_scopes_.find(service);
    return it == service_scopes_.end() ? nullptr : &it->second;
}

}  // namespace vardeko
