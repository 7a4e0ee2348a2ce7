// A window that offers files for dragging, as a file manager does, or a link, as a browser does,
// for the end-to-end tests to drag from onto the program's window with xdotool:
//   vardeko-drag-source <path>...
//   vardeko-drag-source --link <address>   (as an address list, a Netscape address and plain text)
// It sits at the top-left corner of the screen, 120 pixels square, and tells on standard output
//   "ready"     once it is on the screen,
//   "asked"     once the window under a drag has asked for what it carries,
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

enum Target : guint { kUriList, kNetscapeUrl, kText };

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint target, guint, gpointer uris) {
    auto* list = static_cast<gchar**>(uris);
    tell("asked");
    if (target == kUriList) {
        gtk_selection_data_set_uris(data, list);
    } else {
        // A Netscape address is the address, a line end and its title; here the address again.
        const std::string text = target == kNetscapeUrl ? std::string(list[0]) + "\n" + list[0] : list[0];
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                               reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
    }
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
    const bool link = argc == 3 && std::string(argv[1]) == "--link";
    std::vector<gchar*> uris;
    if (link) uris.push_back(g_strdup(argv[2]));
    for (int i = 1; !link && i < argc; ++i) uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
    uris.push_back(nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "vardeko drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* source = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), source);
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    if (link) {
        const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriList},
                                          {const_cast<gchar*>("_NETSCAPE_URL"), 0, kNetscapeUrl},
                                          {const_cast<gchar*>("text/plain"), 0, kText},
                                          {const_cast<gchar*>("UTF8_STRING"), 0, kText}};
        GtkTargetList* list = gtk_target_list_new(targets, G_N_ELEMENTS(targets));
        gtk_drag_source_set_target_list(source, list);
        gtk_target_list_unref(list);
    } else {
        gtk_drag_source_add_uri_targets(source);
    }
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
