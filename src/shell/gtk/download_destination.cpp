#include "shell/gtk/download_destination.h"

#include <filesystem>

namespace vardeko {

namespace {

struct Asker {
    DialogBackend& dialogs;
    ViewLabel label_of;
};

// One filter for the suggested name's extension, so that a name typed without one gets it.
std::vector<DialogFilter> filters_for(const std::string& suggested) {
    std::string extension = std::filesystem::path(suggested).extension().string();
    if (extension.size() < 2) return {};
    extension.erase(0, 1);
    std::string name = extension;
    for (auto& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return {{name + " files", {extension}}};
}

// Answered later, when the dialog closes: the download waits until then (WebKitGTK 2.40 and later).
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* asker = static_cast<Asker*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const auto label = view ? asker->label_of(view) : std::nullopt;
    if (!label) {
        webkit_download_cancel(download);
        return TRUE;
    }
    g_object_ref(download);
    asker->dialogs.pick_save_path(*label, {filters_for(suggested), true}, [download](std::optional<std::string> path) {
        if (gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr) {
            // The save dialog has already asked before replacing a file.
            webkit_download_set_allow_overwrite(download, TRUE);
            webkit_download_set_destination(download, uri);
            g_free(uri);
        } else {
            webkit_download_cancel(download);
        }
        g_object_unref(download);
    });
    return TRUE;
}

}  // namespace

void ask_download_destinations(WebKitWebContext* context, DialogBackend& dialogs, ViewLabel label_of) {
    g_signal_connect_data(
        context, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
            g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
        }),
        new Asker{dialogs, std::move(label_of)}, [](gpointer data, GClosure*) { delete static_cast<Asker*>(data); },
        GConnectFlags(0));
}

}  // namespace vardeko
