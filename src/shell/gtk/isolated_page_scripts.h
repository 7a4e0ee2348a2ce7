#pragma once
// The services' isolated page scripts in a web view: each runs at document start in its own script
// world, whose message handler is registered for that world alone.

#include <webkit2/webkit2.h>

namespace vardeko {

class Host;

void add_isolated_page_scripts(WebKitUserContentManager* content, const Host& host);

}  // namespace vardeko
