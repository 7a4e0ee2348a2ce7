#pragma once
// Keeps a web view on the page origin: navigation anywhere else (a dropped file, a link, a script)
// is refused, and a link the person clicked that leads to a mail, telephone or web address goes to
// the desktop's handler through the opener service instead.

#include <webkit2/webkit2.h>

#include <string>

namespace vardeko {

class Host;

void attach_navigation_policy(WebKitWebView* view, Host& host, const std::string& window_label);

}  // namespace vardeko
