#pragma once
// Downloads that a page starts (a chart saved as an image) go where the person chooses in the save
// dialog of the page's window, never silently into a folder of the web view's choosing.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/dialog_backend.h"

namespace vardeko {

// The label of the window that shows a view, or none when no window of ours does.
using ViewLabel = std::function<std::optional<std::string>(WebKitWebView*)>;

void ask_download_destinations(WebKitWebContext* context, DialogBackend& dialogs, ViewLabel label_of);

}  // namespace vardeko
