/*
 * Turns the compiled-in configuration text into an AppContext. parse_app_config reads the
 * application record into AppConfig, the package record gives PackageInfo with a checked semantic
 * version, the permissions text gives a PermissionSet, and the development address is cut down to
 * its host. Required members are read with at(), so a missing one throws; optional members go
 * through read_field and keep the record defaults. Every failed check throws, so build_app_context
 * returns a whole context or nothing at all.
 */
#include "shell/app_context.h"

#include <regex>
#include <stdexcept>

#include "shell/compiled_config.h"

namespace vardeko {

// Absent members keep the record's defaults; null counts as absent.
template <typename T>
static void read_field(const Json& j, const char* name, T& field) {
    // find rather than at(), because a missing member is allowed here; get<T> still throws when
    // the member is present with the wrong type, such as "width": "wide".
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    field = it->get<T>();
}

// Overload resolution picks this one for std::optional fields, so a present member fills the
// optional and an absent or null member leaves it empty rather than filling it with a default.
template <typename T>
static void read_field(const Json& j, const char* name, std::optional<T>& field) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    // A Json optional takes the member as it stands, whatever its shape, with no conversion that
    // could fail.
    if constexpr (std::is_same_v<T, Json>) {
        field = *it;
    } else {
        field = it->get<T>();
    }
}

// Each window needs a label: at() throws for a window record without one, and that failure aborts
// the whole configuration.
static WindowConfig parse_window(const Json& j) {
    WindowConfig w;
    w.label = j.at("label").get<std::string>();
// The macro turns the field name into the JSON key, so the key and the struct member are always
// spelled the same.
#define VARDEKO_FIELD(name) read_field(j, #name, w.name)
    VARDEKO_FIELD(create); VARDEKO_FIELD(url); VARDEKO_FIELD(userAgent); VARDEKO_FIELD(dragDropEnabled);
    VARDEKO_FIELD(center); VARDEKO_FIELD(x); VARDEKO_FIELD(y); VARDEKO_FIELD(width); VARDEKO_FIELD(height);
    VARDEKO_FIELD(minWidth); VARDEKO_FIELD(minHeight); VARDEKO_FIELD(maxWidth); VARDEKO_FIELD(maxHeight);
    VARDEKO_FIELD(resizable); VARDEKO_FIELD(maximizable); VARDEKO_FIELD(minimizable); VARDEKO_FIELD(closable);
    VARDEKO_FIELD(title); VARDEKO_FIELD(fullscreen); VARDEKO_FIELD(focus); VARDEKO_FIELD(transparent);
    VARDEKO_FIELD(maximized); VARDEKO_FIELD(visible); VARDEKO_FIELD(decorations); VARDEKO_FIELD(alwaysOnBottom);
    VARDEKO_FIELD(alwaysOnTop); VARDEKO_FIELD(visibleOnAllWorkspaces); VARDEKO_FIELD(contentProtected);
    VARDEKO_FIELD(skipTaskbar); VARDEKO_FIELD(windowClassname); VARDEKO_FIELD(theme); VARDEKO_FIELD(titleBarStyle);
    VARDEKO_FIELD(hiddenTitle); VARDEKO_FIELD(acceptFirstMouse); VARDEKO_FIELD(tabbingIdentifier);
    VARDEKO_FIELD(additionalBrowserArgs); VARDEKO_FIELD(shadow); VARDEKO_FIELD(windowEffects);
    VARDEKO_FIELD(incognito); VARDEKO_FIELD(parent); VARDEKO_FIELD(proxyUrl); VARDEKO_FIELD(zoomHotkeysEnabled);
    VARDEKO_FIELD(browserExtensionsEnabled); VARDEKO_FIELD(useHttpsScheme); VARDEKO_FIELD(devtools);
    VARDEKO_FIELD(backgroundColor);
#undef VARDEKO_FIELD
    return w;
}

AppConfig parse_app_config(const Json& j) {
    AppConfig config;
    config.productName = j.at("productName").get<std::string>();
    config.version = j.at("version").get<std::string>();
    config.identifier = j.at("identifier").get<std::string>();
    // The windows keep the order of the configuration array.
    for (const auto& w : j.at("app").at("windows")) config.windows.push_back(parse_window(w));
    const auto& security = j.at("app").at("security");
    read_field(security, "csp", config.security.csp);
    read_field(security, "devCsp", config.security.devCsp);
    read_field(security, "freezePrototype", config.security.freezePrototype);
    read_field(security, "withGlobalHostLibrary", config.security.withGlobalHostLibrary);
    config.build.frontendDist = j.at("build").at("frontendDist").get<std::string>();
    config.build.devUrl = j.at("build").at("devUrl").get<std::string>();
    config.bundleIcons = j.at("bundle").at("icon").get<std::vector<std::string>>();
    // The plugins member is copied whole, without parsing, yet at() still makes it required even
    // though AppConfig defaults it to an empty object.
    config.plugins = j.at("plugins");
    return config;
}

// For example, {1, 2, 3, "rc.1", "build.5"} gives "1.2.3-rc.1+build.5"; an empty pre or build part
// is left out along with its sign.
std::string SemanticVersion::text() const {
    std::string t = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) t += "-" + pre;
    if (!build.empty()) t += "+" + build;
    return t;
}

SemanticVersion parse_semantic_version(const std::string& text) {
    // Leading zeros are refused in the three numbers: "01.2.3" throws and "0.2.3" passes.
    // Separately, stoull throws out_of_range for a number beyond 64 bits.
    static const std::regex kVersion(R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z.-]+))?(?:\+([0-9A-Za-z.-]+))?$)");
    std::smatch m;
    if (!std::regex_match(text, m, kVersion)) throw std::runtime_error("invalid semantic version: " + text);
    // Optional groups that did not match give empty strings, so pre and build are empty when the
    // text has none.
    return {std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]), m[4], m[5]};
}

static std::string parse_dev_url_host(const std::string& url) {
    // Only http and https pass, and only the host and an optional port are kept: an address with
    // host localhost, port 1420 and a path gives "localhost:1420".
    static const std::regex kUrl(R"(^https?://([A-Za-z0-9.-]+(?::\d+)?)(/.*)?$)");
    std::smatch m;
    if (!std::regex_match(url, m, kUrl)) throw std::runtime_error("invalid development address: " + url);
    return m[1];
}

AppContext build_app_context() {
    // Json::parse throws on malformed compiled text, and that error reaches the caller unchanged.
    const Json app = Json::parse(compiled::kAppConfigJson);
    AppConfig config = parse_app_config(app);
    std::string dev_host = parse_dev_url_host(config.build.devUrl);
    const auto& package = app.at("package");
    PackageInfo info{package.at("name").get<std::string>(), parse_semantic_version(package.at("version")),
                     package.at("description").get<std::string>(), package.at("crateName").get<std::string>()};
    PermissionSet permissions = PermissionSet::from_json(Json::parse(compiled::kPermissionsJson));
    // WindowIcon holds only a pointer, so the byte count is checked here instead: 32 * 32 * 4 =
    // 4096 bytes.
    if (compiled::kWindowIconRgbaSize != WindowIcon::kSize * WindowIcon::kSize * 4)
        throw std::runtime_error("the default window icon is not 32 x 32 RGBA");
    // The context points at the table from compiled_page_files() and does not own it.
    return AppContext{std::move(config), std::move(info), WindowIcon{compiled::kWindowIconRgba},
                      &compiled_page_files(), std::move(permissions), std::move(dev_host)};
}

}  // namespace vardeko
