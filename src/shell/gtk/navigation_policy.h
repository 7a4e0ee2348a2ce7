#pragma once
// Keeps a web view on the page origin: navigation anywhere else (a dropped file, a link the person
// clicks, a script) is refused and opens nothing, whatever its target or scheme. The one thing that
// leaves is a picture the page itself made (a chart saved as an image), and only when the person's
// own click asked for it.

#include <webkit2/webkit2.h>

namespace vardeko {

void attach_navigation_policy(WebKitWebView* view);

}  // namespace vardeko
