#pragma once
// The native dialogs of the GTK shell: file choosers and message dialogs, each modal for the
// window of the page that asked. Called on the main thread, where the request channel dispatches;
// each answers from the dialog's response, while the window's event loop runs on.

#include <gtk/gtk.h>

#include <functional>

#include "shell/dialog_backend.h"

namespace vardeko {

class GtkDialogs final : public DialogBackend {
public:
    // The toplevel of a window label, or null when there is none.
    using WindowLookup = std::function<GtkWindow*(const std::string& label)>;

    explicit GtkDialogs(WindowLookup window_of) : window_of_(std::move(window_of)) {}

    void pick_folders(const std::string& window, const FolderDialog& dialog, PathsAnswer answer) override;
    void pick_save_path(const std::string& window, const SaveDialog& dialog, PathAnswer answer) override;
    void pick_files(const std::string& window, const OpenFilesDialog& dialog, PathsAnswer answer) override;
    void show_message(const std::string& window, const MessageDialog& dialog, MessageAnswer answer) override;

private:
    void confirm_replace(const std::string& window, const std::string& path, std::function<void(bool)> answer);

    WindowLookup window_of_;
};

}  // namespace vardeko
