#pragma once
// Native dialogs as the services see them, whatever toolkit shows them. Each dialog belongs to the
// window of the page that asked for it, and answers once, when the person has closed it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vardeko {

// One entry of a save dialog's file-type list.
struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct FolderDialog {
    bool can_create_folders = false;
    bool multiple = false;
};

struct SaveDialog {
    std::vector<DialogFilter> filters;
    bool can_create_folders = false;
};

struct OpenFilesDialog {
    std::vector<DialogFilter> filters;
    bool multiple = false;
};

enum class MessageIcon { Info, Warning, Error };

struct MessageDialog {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::Info;
    std::optional<std::string> button_label;  // the toolkit's own "OK" when none
};

class DialogBackend {
public:
    // An absolute path, or none when the person cancelled.
    using PathAnswer = std::function<void(std::optional<std::string>)>;
    // Absolute paths, none when the person cancelled.
    using PathsAnswer = std::function<void(std::vector<std::string>)>;
    // Whether the dialog was closed with its button rather than dismissed.
    using MessageAnswer = std::function<void(bool)>;

    virtual ~DialogBackend() = default;

    virtual void pick_folders(const std::string& window, const FolderDialog& dialog, PathsAnswer answer) = 0;
    // The answer carries the default extension already (see with_default_extension).
    virtual void pick_save_path(const std::string& window, const SaveDialog& dialog, PathAnswer answer) = 0;
    virtual void pick_files(const std::string& window, const OpenFilesDialog& dialog, PathsAnswer answer) = 0;
    virtual void show_message(const std::string& window, const MessageDialog& dialog, MessageAnswer answer) = 0;
};

// The first extension of the first filter, which a save dialog adds to a name typed without one.
std::optional<std::string> default_extension(const std::vector<DialogFilter>& filters);
std::string with_default_extension(const std::string& path, const std::vector<DialogFilter>& filters);

}  // namespace vardeko
