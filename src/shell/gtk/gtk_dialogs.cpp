/*
 * Turns each dialog request into a GTK dialog that answers through a callback once the person
 * responds, so the caller is never blocked. File choosers go through run_chooser, which keeps the
 * callback and a RecentChoices snapshot in a block owned by the chooser's response connection, and
 * which releases the chooser before answering. Message dialogs go through run_dialog, which
 * records the response and answers from the widget's destroy signal. pick_save_path may chain a
 * replace confirmation and, when that is refused, a fresh save chooser, each step starting from
 * the previous step's callback.
 */
#include "shell/gtk/gtk_dialogs.h"

#include <filesystem>
#include <memory>

#include "shell/gtk/recent_choices.h"

namespace vardeko {

namespace {

using ChooserDone = std::function<void(std::vector<std::string>)>;
using DialogDone = std::function<void(int response)>;

// Shows a file chooser and hands its chosen local paths, none when cancelled, to `done`; the chooser is
// released after.
void run_chooser(GtkFileChooserNative* chooser, ChooserDone done) {
    // Modal for the parent given at creation, which is null when the window label has no toplevel.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    struct Run {
        ChooserDone done;
        // Taken when the chooser is shown, before the person picks, and later handed to take_out
        // together with the accepted paths.
        RecentChoices::Listed recent;
    };
    // The destroy notify deletes Run when the connection goes away, which happens when the unref
    // below finalizes the chooser.
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
            std::vector<std::string> paths;
            const auto* run = static_cast<Run*>(data);
            if (response == GTK_RESPONSE_ACCEPT) {
                GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
                // gtk_file_chooser_get_filenames leaves out files that have no local path, so an
                // accepted choice can still yield fewer paths, or none.
                for (GSList* name = names; name; name = name->next) paths.emplace_back(static_cast<gchar*>(name->data));
                g_slist_free_full(names, g_free);
                RecentChoices::take_out(paths, run->recent);
            }
            // Copied out: releasing the chooser frees the handler's data.
            ChooserDone finish = run->done;
            g_object_unref(native);
            // Runs after the chooser is gone, so the callback may open another chooser, as
            // pick_save_path does when a replace is refused.
            finish(std::move(paths));
        }),
        new Run{std::move(done), RecentChoices::listed()}, [](gpointer data, GClosure*) { delete static_cast<Run*>(data); },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// A chooser that can give one path only.
void run_single_chooser(GtkFileChooserNative* chooser, DialogBackend::PathAnswer answer) {
    run_chooser(chooser, [answer = std::move(answer)](std::vector<std::string> paths) {
        // A cancel, or a choice with no local path, gives nullopt; otherwise the first path is
        // used, which is the only one when multiple selection is off.
        answer(paths.empty() ? std::nullopt : std::optional(std::move(paths.front())));
    });
}

void add_filters(GtkFileChooserNative* chooser, const std::vector<DialogFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, filter.name.c_str());
        // Each extension becomes a glob, so "png" adds the pattern "*.png".
        for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(entry, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), entry);
    }
}

// Shows a dialog and hands the response that ended it to `done`, also when it goes with its window.
void run_dialog(GtkWidget* dialog, DialogDone done) {
    struct Run {
        DialogDone done;
        int response = GTK_RESPONSE_NONE;
    };
    auto* run = new Run{std::move(done)};
    // The response is stored before the widget is destroyed, so the destroy handler below answers
    // with it.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         static_cast<Run*>(data)->response = response;
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     run);
    // Destroy is the single place that answers and frees Run. A dialog destroyed with its parent
    // before any response answers GTK_RESPONSE_NONE, which both callers read as a refusal.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         std::unique_ptr<Run> finished(static_cast<Run*>(data));
                         finished->done(finished->response);
                     }),
                     run);
    gtk_widget_show(dialog);
}

// Info, and any value the switch does not list, falls through to the information type.
GtkMessageType message_type(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return GTK_MESSAGE_WARNING;
        case MessageIcon::Error: return GTK_MESSAGE_ERROR;
        case MessageIcon::Info: break;
    }
    return GTK_MESSAGE_INFO;
}

const char* icon_name(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return "dialog-warning";
        case MessageIcon::Error: return "dialog-error";
        case MessageIcon::Info: break;
    }
    return "dialog-information";
}

GtkWidget* new_message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& text) {
    // GTK_BUTTONS_NONE leaves the buttons to the caller, and the "%s" format keeps a '%' in the
    // text from being read as a conversion.
    return gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                  GTK_BUTTONS_NONE, "%s", text.c_str());
}

}  // namespace

void GtkDialogs::pick_folders(const std::string& window, const FolderDialog& dialog, PathsAnswer answer) {
    // Null button labels let GTK use its default accept and cancel labels.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Select Folder", window_of_(window), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), dialog.can_create_folders);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), dialog.multiple);
    // Without a folder of its own the chooser opens on its recent places, where a typed path cannot be chosen.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    run_chooser(chooser, std::move(answer));
}

void GtkDialogs::pick_save_path(const std::string& window, const SaveDialog& dialog, PathAnswer answer) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Save As", window_of_(window), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(chooser), dialog.can_create_folders);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    add_filters(chooser, dialog.filters);
    // The lambda copies window, dialog and answer because it runs after this call has returned,
    // and this object must outlive the chooser.
    run_single_chooser(chooser, [this, window, dialog, answer](std::optional<std::string> typed) {
        if (!typed) return answer(std::nullopt);
        std::string path = with_default_extension(*typed, dialog.filters);
        std::error_code error;
        // An unchanged name was already confirmed by the chooser's own overwrite check, and a new
        // name with no file behind it needs no confirmation. A failing existence check counts as
        // no file.
        if (path == *typed || !std::filesystem::exists(path, error)) return answer(std::move(path));
        // The chooser asked about the name as typed only; replacing the file with the added
        // extension needs its own consent, and without it the person chooses again.
        confirm_replace(window, path, [this, window, dialog, answer, path](bool replace) {
            if (replace) return answer(path);
            // Opens a new save chooser from the confirmation's callback, so a refusal loops back
            // to choosing rather than recursing on the stack.
            pick_save_path(window, dialog, answer);
        });
    });
}

void GtkDialogs::pick_files(const std::string& window, const OpenFilesDialog& dialog, PathsAnswer answer) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Open File", window_of_(window), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), dialog.multiple);
    add_filters(chooser, dialog.filters);
    // As for folders: a typed path needs a folder to start from.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    run_chooser(chooser, std::move(answer));
}

void GtkDialogs::confirm_replace(const std::string& window, const std::string& path, std::function<void(bool)> answer) {
    // Only the file name, not its folder, appears in the question.
    const std::string name = std::filesystem::path(path).filename().string();
    GtkWidget* dialog = new_message_dialog(window_of_(window), GTK_MESSAGE_QUESTION,
                                           "A file named \"" + name + "\" already exists. Do you want to replace it?");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    // Cancel is the default, so pressing Enter keeps the existing file.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    run_dialog(dialog, [answer = std::move(answer)](int response) { answer(response == GTK_RESPONSE_ACCEPT); });
}

void GtkDialogs::show_message(const std::string& window, const MessageDialog& dialog, MessageAnswer answer) {
    GtkWidget* widget = new_message_dialog(window_of_(window), message_type(dialog.icon), dialog.text);
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    // Without a label from the request the button reads "_OK", where the underscore marks the
    // mnemonic.
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.button_label ? dialog.button_label->c_str() : "_OK",
                          GTK_RESPONSE_OK);
    // GTK 3 message dialogs no longer show the icon of their type by themselves.
    GtkWidget* icon = gtk_image_new_from_icon_name(icon_name(dialog.icon), GTK_ICON_SIZE_DIALOG);
    gtk_widget_show(icon);
    // gtk_message_dialog_set_image is deprecated in GTK 3, and the guard keeps that warning out of
    // the build.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(widget), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    run_dialog(widget, [answer = std::move(answer)](int response) { answer(response == GTK_RESPONSE_OK); });
}

}  // namespace vardeko
