#pragma once
// The web view's own network stays shut. The web process extension cancels every load that leaves
// the page origin, and the view's content security policy keeps connections there, but the hints of
// a link (rel "preconnect" and "dns-prefetch", and a server's early hints) never become a load: the
// web process hands them to the network process, which looks the host name up and connects to it.
// A script in the page could so send what it read to any name server on the query's way.

#include <webkit2/webkit2.h>

namespace vardeko {

// Turns the web view's link hints and speculative connections off in these settings.
void turn_off_link_hints(WebKitSettings* settings);

}  // namespace vardeko
