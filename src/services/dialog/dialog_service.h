#pragma once
// Native dialogs for the page: choosing a folder or files, choosing a path to save to, showing a message.
// What the person chooses in a file dialog becomes reachable for the file service before the page
// hears of it. Every page also gets alert and confirm routed through this service.
//
//   dialog|open    {"options": {"directory": true, "recursive": bool, "canCreateDirectories": bool}}
//                  -> path | null
//   dialog|open    {"options": {"directory": false, "multiple": bool, "filters": [...]}}
//                  -> path | [path] (when multiple) | null
//   dialog|save    {"options": {"filters": [{"name": text, "extensions": [text]}], "canCreateDirectories": bool}}
//                  -> path | null
//   dialog|message {"message": text, "title"?: text, "kind"?: text, "okLabel"?: text} -> bool

#include "shell/service.h"

namespace vardeko {

class DialogService final : public Service {
public:
    DialogService();
    void setup(Host& host) override;

private:
    void open_folders(const Request& request, const Json& options, const Reply& reply);
    void open_files(const Request& request, const Json& options, const Reply& reply);

    Host* host_ = nullptr;
};

}  // namespace vardeko
