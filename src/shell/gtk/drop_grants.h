#pragma once
// Grants the page the files and folders dropped on a web view, before the web view hands the drop
// to the page.

#include <webkit2/webkit2.h>

#include "shell/file_grants.h"

namespace vardeko {

void attach_drop_grants(WebKitWebView* view, FileGrants& grants);

}  // namespace vardeko
