#pragma once
// Serves the page origin app://localhost/ from the embedded page files.

#include <webkit2/webkit2.h>

#include "shell/embedded_files.h"

namespace vardeko {

void register_page_scheme(WebKitWebContext* context, const EmbeddedFiles& files);

}  // namespace vardeko
