// A window that offers files for dragging, as a file manager does, for the end-to-end tests to drag
// from onto the program's window with xdotool:
//   vardeko-drag-source <path>...
// It sits at the top-left corner of the screen, 120 pixels square, and tells on standard output
//   "ready"     once it is on the screen,
//   "accepted"  once the window under a drag has said that it takes the drop,
//   "finished"  once a drop has been taken, "cancelled" when the drag ended without one.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void tell(const char* what) {
    std::puts(what);
    std::fflush(stdout);
}

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uris) {
    gtk_selection_data_set_uris(data, static_cast<gchar**>(uris));
}

void on_drag_begin(GtkWidget*, GdkDragContext* drag, gpointer) {
    g_signal_connect(drag, "action-changed", G_CALLBACK(+[](GdkDragContext*, GdkDragAction action, gpointer) {
                         if (action != 0) tell("accepted");
                     }),
                     nullptr);
    g_signal_connect(drag, "dnd-finished", G_CALLBACK(+[](GdkDragContext*, gpointer) { tell("finished"); }), nullptr);
    g_signal_connect(drag, "cancel",
                     G_CALLBACK(+[](GdkDragContext*, GdkDragCancelReason, gpointer) { tell("cancelled"); }), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::vector<gchar*> uris;
    for (int i = 1; i < argc; ++i) uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
    uris.push_back(nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "vardeko drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* source = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), source);
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_source_add_uri_targets(source);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), uris.data());
    g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         tell("ready");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    for (gchar* uri : uris) g_free(uri);
    return 0;
}
