#pragma once
// The page's request channel: a script message handler with reply, one per web view.

#include <webkit2/webkit2.h>

#include <string>

namespace vardeko {

class Host;

inline constexpr const char* kChannelName = "vardeko";

// Page side: window.webkit.messageHandlers.vardeko.postMessage({name, args, headers, body}) -> Promise
// of a JSON text, or of {bytes} for a raw answer. `args` and `headers` travel as JSON text; raw
// bytes (`body`, `bytes`) as base64 text, since the channel carries only JSON-like values.
void attach_request_channel(WebKitUserContentManager* content, Host& host, const std::string& window_label,
                            WebKitWebView* view);

}  // namespace vardeko
