#pragma once
// The web view's own context menu keeps what edits and copies, and loses every entry that loads an
// address: the menu of a link offers to download it, and WebKit then fetches it itself, past every
// rule that keeps the page's own loads on its origin, before the save dialog has been answered.

#include <webkit2/webkit2.h>

namespace vardeko {

void attach_context_menu_policy(WebKitWebView* view);

}  // namespace vardeko
