#include "shell/gtk/offline_web_view.h"

#include <string_view>

namespace vardeko {

namespace {

// By the identifiers of WebKit's feature list; one that this WebKit does not have is not there to
// turn off.
constexpr std::string_view kLinkHints[] = {"LinkPreconnect", "LinkDNSPrefetch", "LinkPreconnectEarlyHints",
                                           "LinkPrefetch"};

bool is_link_hint(const char* identifier) {
    for (const auto hint : kLinkHints)
        if (hint == identifier) return true;
    return false;
}

}  // namespace

void turn_off_link_hints(WebKitSettings* settings) {
    g_autoptr(WebKitFeatureList) features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (is_link_hint(webkit_feature_get_identifier(feature)))
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
}

}  // namespace vardeko
