#pragma once
// Keeps a web view on the page origin: navigation anywhere else (a dropped file, a link, a script)
// is refused and opens nothing. A link that the person clicked goes to the desktop's handler by the
// opener service's isolated script, which cancels its navigation first; a navigation that reaches
// this policy may have been started by the page's scripts, whatever its kind says.

#include <webkit2/webkit2.h>

namespace vardeko {

void attach_navigation_policy(WebKitWebView* view);

}  // namespace vardeko
