#include "shell/gtk/drop_grants.h"

#include <string>
#include <vector>

#include "shell/dropped_files.h"

namespace vardeko {

namespace {

// The web view asks for a drag's data while it moves over the view, and acts on the drop with what it
// got then; the address list may also come later. So the addresses of the drag under way are kept,
// and granted at whichever of the two comes last: the drop, or the addresses.
struct DropWatch {
    FileGrants& grants;
    GdkDragContext* drag = nullptr;  // compared, never used: the drag whose addresses are kept
    std::vector<std::filesystem::path> paths;
    bool dropped = false;

    // Starts watching `next`, unless it is the drag watched already.
    void follow(GdkDragContext* next) {
        if (drag == next) return;
        drag = next;
        paths.clear();
        dropped = false;
    }
    void grant_if_complete() {
        if (!dropped || paths.empty()) return;
        grant_dropped_files(grants, paths);
        follow(nullptr);
    }
};

std::vector<std::filesystem::path> local_paths(GtkSelectionData* data) {
    std::vector<std::filesystem::path> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (uris == nullptr) return paths;
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        // Anything but a local file (a web address dragged from a browser) grants nothing.
        if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(file);
            g_free(file);
        }
    }
    g_strfreev(uris);
    return paths;
}

void on_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer self) {
    auto& watch = *static_cast<DropWatch*>(self);
    auto paths = local_paths(data);
    if (paths.empty()) return;  // another of the drag's kinds of data
    watch.follow(drag);
    watch.paths = std::move(paths);
    watch.grant_if_complete();
}

gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
    auto& watch = *static_cast<DropWatch*>(self);
    watch.follow(drag);
    watch.dropped = true;
    watch.grant_if_complete();
    return FALSE;  // the web view goes on with the drop
}

}  // namespace

void attach_drop_grants(WebKitWebView* view, FileGrants& grants) {
    auto* watch = new DropWatch{grants};
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), watch);
    g_signal_connect_data(view, "drag-drop", G_CALLBACK(on_drop), watch,
                          [](gpointer data, GClosure*) { delete static_cast<DropWatch*>(data); }, GConnectFlags(0));
}

}  // namespace vardeko
