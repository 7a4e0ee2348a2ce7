#pragma once
// Drops on a web view are the host's alone: the web view never sees a drag. A drag of local files
// and folders (an address list of file addresses only) is taken, and grants the page what it
// carries; every other drag (a link of any scheme, text, an address list with anything but files)
// is refused where it arrives, before the page or the web view could act on it.

#include <webkit2/webkit2.h>

#include "shell/file_grants.h"

namespace vardeko {

void attach_drop_grants(WebKitWebView* view, FileGrants& grants);

}  // namespace vardeko
