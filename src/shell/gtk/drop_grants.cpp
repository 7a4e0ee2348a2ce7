#include "shell/gtk/drop_grants.h"

#include <optional>
#include <string>
#include <vector>

#include "shell/dropped_files.h"

namespace vardeko {

namespace {

constexpr const char* kUriList = "text/uri-list";

using Paths = std::vector<std::filesystem::path>;

// The drag under way, as far as the view has learnt it: its address list is asked for once, while
// the pointer moves over the view or at the drop, and decides every answer after it.
struct DropWatch {
    enum class Verdict { Unknown, Files, Refused };

    FileGrants& grants;
    // The drag watched, held so that a later drag cannot come at its address while it is.
    GdkDragContext* drag = nullptr;
    bool asked = false;
    Verdict verdict = Verdict::Unknown;
    Paths files;
    bool dropped = false;
    guint time = 0;  // of the last event, for the answer given once the list arrives

    ~DropWatch() { follow(nullptr); }

    void follow(GdkDragContext* next) {
        if (drag == next) return;
        if (drag != nullptr) g_object_unref(drag);
        drag = next != nullptr ? GDK_DRAG_CONTEXT(g_object_ref(next)) : nullptr;
        asked = false;
        verdict = Verdict::Unknown;
        files.clear();
        dropped = false;
    }
};

bool offers_uri_list(GdkDragContext* drag) {
    for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr; target = target->next)
        if (gdk_atom_intern_static_string(kUriList) == GDK_POINTER_TO_ATOM(target->data)) return true;
    return false;
}

// The paths of a list of local file addresses; none for a list that holds anything else.
std::optional<Paths> local_files(GtkSelectionData* data) {
    gchar** uris = gtk_selection_data_get_uris(data);
    std::optional<Paths> paths;
    if (uris != nullptr && *uris != nullptr) paths.emplace();
    for (gchar** uri = uris; paths && uri != nullptr && *uri != nullptr; ++uri) {
        gchar* host = nullptr;
        gchar* file = g_filename_from_uri(*uri, &host, nullptr);
        if (file != nullptr && (host == nullptr || g_strcmp0(host, "localhost") == 0))
            paths->emplace_back(file);
        else
            paths.reset();
        g_free(file);
        g_free(host);
    }
    g_strfreev(uris);
    return paths;
}

GdkDragAction copy_action(GdkDragContext* drag) {
    return (gdk_drag_context_get_actions(drag) & GDK_ACTION_COPY) ? GDK_ACTION_COPY
                                                                   : gdk_drag_context_get_suggested_action(drag);
}

// What the watch knows decides: files are taken, anything else refused; before the list has
// arrived, the answer waits for it.
void answer(DropWatch& watch, GdkDragContext* drag) {
    using Verdict = DropWatch::Verdict;
    if (watch.verdict == Verdict::Unknown) return;
    if (!watch.dropped) {
        gdk_drag_status(drag, watch.verdict == Verdict::Files ? copy_action(drag) : GdkDragAction(0), watch.time);
        return;
    }
    const bool taken = watch.verdict == Verdict::Files;
    if (taken) grant_dropped_files(watch.grants, watch.files);
    gtk_drag_finish(drag, taken, FALSE, watch.time);
    watch.follow(nullptr);
}

// A drag without an address list is refused at once; one with a list is decided by its list.
void decide(DropWatch& watch, GtkWidget* view, GdkDragContext* drag, guint time) {
    watch.follow(drag);
    watch.time = time;
    if (!watch.asked && !offers_uri_list(drag)) {
        watch.asked = true;
        watch.verdict = DropWatch::Verdict::Refused;
    } else if (!watch.asked) {
        watch.asked = true;
        gtk_drag_get_data(view, drag, gdk_atom_intern_static_string(kUriList), time);
        return;
    }
    answer(watch, drag);
}

gboolean on_motion(GtkWidget* view, GdkDragContext* drag, gint, gint, guint time, gpointer self) {
    decide(*static_cast<DropWatch*>(self), view, drag, time);
    return TRUE;
}

gboolean on_drop(GtkWidget* view, GdkDragContext* drag, gint, gint, guint time, gpointer self) {
    auto& watch = *static_cast<DropWatch*>(self);
    watch.follow(drag);
    watch.dropped = true;
    decide(watch, view, drag, time);
    return TRUE;
}

void on_data_received(GtkWidget* view, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer self) {
    g_signal_stop_emission_by_name(view, "drag-data-received");
    auto& watch = *static_cast<DropWatch*>(self);
    if (watch.drag != drag) return;  // the list of a drag that has ended
    auto files = local_files(data);
    watch.verdict = files ? DropWatch::Verdict::Files : DropWatch::Verdict::Refused;
    if (files) watch.files = std::move(*files);
    answer(watch, drag);
}

void on_leave(GtkWidget* view, GdkDragContext*, guint, gpointer) {
    g_signal_stop_emission_by_name(view, "drag-leave");
}

}  // namespace

void attach_drop_grants(WebKitWebView* view, FileGrants& grants) {
    auto* watch = new DropWatch{grants};
    // Connected before the web view's own handlers, which run last: stopped here, they never run.
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), watch);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), watch);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), nullptr);
    g_signal_connect_data(view, "drag-drop", G_CALLBACK(on_drop), watch,
                          [](gpointer data, GClosure*) { delete static_cast<DropWatch*>(data); }, GConnectFlags(0));
}

}  // namespace vardeko
