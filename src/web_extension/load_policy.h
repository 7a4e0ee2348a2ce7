#pragma once
// The page reaches no address but its own origin's and those it makes itself (data: and blob:):
// every other load of the page and of its frames (a fetch, an image, a style sheet, a beacon) is
// cancelled in the web process before it is sent. Report files are hostile, so a script they
// smuggle into the page must find no way out to the network.

#include <webkit2/webkit-web-extension.h>

namespace vardeko::channel {

bool is_page_load(const char* uri);

void keep_loads_on_page_origin(WebKitWebPage* page);

}  // namespace vardeko::channel
