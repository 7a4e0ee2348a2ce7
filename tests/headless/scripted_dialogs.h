#pragma once
// Dialogs for hosts where nobody can click: each file dialog takes the next answer scripted for its
// kind (a dialog with none scripted is cancelled), and every dialog shown is recorded.

#include <deque>
#include <mutex>

#include "shell/dialog_backend.h"
#include "shell/request.h"

namespace vardeko::headless {

class ScriptedDialogs final : public DialogBackend {
public:
    // Called with the record of each dialog as it is shown.
    using ShownListener = std::function<void(const Json&)>;

    explicit ScriptedDialogs(ShownListener on_shown = nullptr) : on_shown_(std::move(on_shown)) {}

    // The folders the person will pick next in the folder dialog; none for a cancel.
    void script_folders(std::vector<std::string> folders);
    // The name the person will type next in the save dialog; the dialog adds its default extension.
    void script_save_path(std::optional<std::string> typed);
    // The files the person will pick next in the open dialog; none for a cancel.
    void script_files(std::vector<std::string> files);
    // Takes {"pickFolder": path | [path...] | null}, {"pickSavePath": path | null} and/or {"pickFiles": [path...]}.
    void script(const Json& answers);

    // {"dialog": "pickFolder" | "pickSavePath" | "pickFiles" | "message", "window": label, ...the dialog's settings}
    std::vector<Json> shown() const;

    void pick_folders(const std::string& window, const FolderDialog& dialog, PathsAnswer answer) override;
    void pick_save_path(const std::string& window, const SaveDialog& dialog, PathAnswer answer) override;
    void pick_files(const std::string& window, const OpenFilesDialog& dialog, PathsAnswer answer) override;
    void show_message(const std::string& window, const MessageDialog& dialog, MessageAnswer answer) override;

private:
    std::optional<std::string> next(std::deque<std::optional<std::string>>& answers);
    std::vector<std::string> next(std::deque<std::vector<std::string>>& answers);
    void record(Json dialog);

    mutable std::mutex lock_;
    std::deque<std::vector<std::string>> folders_;
    std::deque<std::optional<std::string>> save_paths_;
    std::deque<std::vector<std::string>> files_;
    std::vector<Json> shown_;
    ShownListener on_shown_;
};

}  // namespace vardeko::headless
