/*
 * Plain records for the compiled-in configuration, filled by build_app_context in app_context.cpp.
 * A default written in a record is the value the member keeps when the configuration leaves it out
 * or sets it to null. AppContext joins the parsed configuration with the package identity, the
 * default icon, the embedded page files and the permissions.
 */
#pragma once
// The compiled-in application context: identity, window, security, page files, permissions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/embedded_files.h"
#include "shell/permission_set.h"

namespace vardeko {

// Field names follow the configuration record they are read from.
struct WindowConfig {
    // The only window member that must be present: parsing throws when it is missing.
    std::string label;
    bool create = true;
    std::string url = "index.html";
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    // Empty when the configuration gives no position.
    std::optional<double> x, y;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    std::optional<std::string> theme;
    std::string titleBarStyle = "Visible";
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<Json> windowEffects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    // Kept optional so that an absent setting stays apart from an explicit false.
    std::optional<bool> devtools;
    std::optional<std::string> backgroundColor;
};

struct SecurityConfig {
    std::optional<std::string> csp;
    std::optional<std::string> devCsp;
    bool freezePrototype = false;
    bool withGlobalHostLibrary = false;
};

struct BuildConfig {
    std::string frontendDist;
    std::string devUrl;
};

// version here is the configuration's own text, taken unchecked; the checked form is
// PackageInfo::version.
struct AppConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    BuildConfig build;
    std::vector<std::string> bundleIcons;
    // Replaced by parse_app_config with the configuration's plugins member, which must be present.
    Json plugins = Json::object();
};

struct SemanticVersion {
    // Each number may use the full 64 bits; pre and build are empty when the version text has
    // none.
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
    std::string text() const;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string description;
    std::string crate_name;
};

struct WindowIcon {
    static constexpr int kSize = 32;
    // Not owned: it points at the compiled-in icon bytes, whose size build_app_context checks.
    const std::uint8_t* rgba;  // kSize * kSize * 4 bytes, not premultiplied
};

struct AppContext {
    AppConfig config;
    PackageInfo package;
    WindowIcon default_window_icon;
    // Not owned: points at the table returned by compiled_page_files().
    const EmbeddedFiles* embedded_files;
    PermissionSet permissions;
    std::string dev_url_host;  // parsed development address, used by development builds only
};

// Builds the context from the compiled-in configuration; throws on malformed data.
AppContext build_app_context();

// Pieces of the building, shared with the tests.
AppConfig parse_app_config(const Json& config);
// Throws std::runtime_error when the text is not MAJOR.MINOR.PATCH with optional -pre and +build
// parts.
SemanticVersion parse_semantic_version(const std::string& text);

}  // namespace vardeko
