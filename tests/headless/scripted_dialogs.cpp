/*
 * Stands in for the platform dialogs. Scripted answers queue up in three deques, one per file
 * dialog kind; each file dialog records what was shown, then takes the front answer of its own
 * queue, or a cancel when that queue is empty. The queues and the record list share one mutex, and
 * record() and next() each take it only briefly, releasing it before the listener or the answer
 * callback runs. Message dialogs take no script and are answered true.
 */
#include "headless/scripted_dialogs.h"

namespace vardeko::headless {

namespace {

// Info, and any value the switch does not list, ends as "info".
const char* icon_name(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return "warning";
        case MessageIcon::Error: return "error";
        case MessageIcon::Info: break;
    }
    return "info";
}

// A null answer is a cancel; any other value must be a JSON string, or get throws.
std::optional<std::string> path_or_cancel(const Json& answer) {
    if (answer.is_null()) return std::nullopt;
    return answer.get<std::string>();
}

// One path, a list of them, or null for a cancel.
std::vector<std::string> paths_or_cancel(const Json& answer) {
    // For example ["/a", "/b"] gives both paths, "/a" gives one, and null gives an empty list,
    // which the dialog answers as a cancel.
    if (answer.is_array()) return answer.get<std::vector<std::string>>();
    auto path = path_or_cancel(answer);
    return path ? std::vector{*path} : std::vector<std::string>{};
}

Json filters_record(const std::vector<DialogFilter>& filters) {
    Json record = Json::array();
    for (const auto& f : filters) record.push_back({{"name", f.name}, {"extensions", f.extensions}});
    return record;
}

}  // namespace

void ScriptedDialogs::script_folders(std::vector<std::string> folders) {
    std::lock_guard guard(lock_);
    folders_.push_back(std::move(folders));
}

void ScriptedDialogs::script_save_path(std::optional<std::string> typed) {
    std::lock_guard guard(lock_);
    save_paths_.push_back(std::move(typed));
}

void ScriptedDialogs::script_files(std::vector<std::string> files) {
    std::lock_guard guard(lock_);
    files_.push_back(std::move(files));
}

// Each member present adds exactly one answer to its own queue, so {"pickFolder": null} queues a
// cancel for the next folder dialog; absent members leave their queues alone.
void ScriptedDialogs::script(const Json& answers) {
    if (answers.contains("pickFolder")) script_folders(paths_or_cancel(answers.at("pickFolder")));
    if (answers.contains("pickSavePath")) script_save_path(path_or_cancel(answers.at("pickSavePath")));
    if (answers.contains("pickFiles")) script_files(answers.at("pickFiles").get<std::vector<std::string>>());
}

std::vector<Json> ScriptedDialogs::shown() const {
    std::lock_guard guard(lock_);
    return shown_;
}

// An empty queue gives nullopt, which the save dialog passes on as a cancel.
std::optional<std::string> ScriptedDialogs::next(std::deque<std::optional<std::string>>& answers) {
    std::lock_guard guard(lock_);
    if (answers.empty()) return std::nullopt;
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

// An empty queue gives an empty list, the same answer as a scripted cancel.
std::vector<std::string> ScriptedDialogs::next(std::deque<std::vector<std::string>>& answers) {
    std::lock_guard guard(lock_);
    if (answers.empty()) return {};
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

// The listener runs outside the lock, so it may itself call shown() without deadlocking.
void ScriptedDialogs::record(Json dialog) {
    {
        std::lock_guard guard(lock_);
        shown_.push_back(dialog);
    }
    if (on_shown_) on_shown_(dialog);
}

void ScriptedDialogs::pick_folders(const std::string& window, const FolderDialog& dialog, PathsAnswer answer) {
    record({{"dialog", "pickFolder"}, {"window", window}, {"canCreateFolders", dialog.can_create_folders},
            {"multiple", dialog.multiple}});
    answer(next(folders_));
}

void ScriptedDialogs::pick_save_path(const std::string& window, const SaveDialog& dialog, PathAnswer answer) {
    record({{"dialog", "pickSavePath"}, {"window", window}, {"filters", filters_record(dialog.filters)},
            {"canCreateFolders", dialog.can_create_folders}});
    auto typed = next(save_paths_);
    // The default extension is applied only to a typed name; a cancel passes through unchanged.
    answer(typed ? std::optional(with_default_extension(*typed, dialog.filters)) : std::nullopt);
}

void ScriptedDialogs::pick_files(const std::string& window, const OpenFilesDialog& dialog, PathsAnswer answer) {
    record({{"dialog", "pickFiles"}, {"window", window}, {"filters", filters_record(dialog.filters)},
            {"multiple", dialog.multiple}});
    answer(next(files_));
}

void ScriptedDialogs::show_message(const std::string& window, const MessageDialog& dialog, MessageAnswer answer) {
    record({{"dialog", "message"}, {"window", window}, {"text", dialog.text}, {"title", dialog.title},
            {"icon", icon_name(dialog.icon)}, {"buttonLabel", dialog.button_label ? Json(*dialog.button_label) : Json()}});
    // No button choice is scripted: every message counts as acknowledged.
    answer(true);
}

}  // namespace vardeko::headless
