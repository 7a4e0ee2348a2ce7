/*
 * Lets a page's requests through only to its own origin or to data: and blob: addresses; any other
 * request is stopped in the web process before it is sent.
 */
#include "web_extension/load_policy.h"

#include <string_view>

#include "shell/page_origin.h"

namespace vardeko::channel {

bool is_page_load(const char* uri) {
    if (uri == nullptr) return false;
    const std::string_view address(uri);
    const std::string_view origin(kPageOrigin);
    // A slash must follow the origin, so an address whose host merely starts with the origin's
    // text counts as foreign.
    const bool own = address.starts_with(origin) && address.size() > origin.size() && address[origin.size()] == '/';
    return own || address.starts_with("data:") || address.starts_with("blob:");
}

void keep_loads_on_page_origin(WebKitWebPage* page) {
    g_signal_connect(page, "send-request",
                     G_CALLBACK(+[](WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) -> gboolean {
                         return !is_page_load(webkit_uri_request_get_uri(request));
                     }),
                     nullptr);
}

}  // namespace vardeko::channel
