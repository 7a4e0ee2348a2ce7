/*
 * Removes from GTK's default recently-used list the entries of chooser picks that were not there
 * before. listed() snapshots the list's URIs before a chooser opens. take_out turns the picked
 * paths into file URIs, puts those missing from the snapshot in a static awaited set, and checks
 * the list at once. A "changed" handler, connected on first use of the list, checks again on each
 * change. An awaited URI that has appeared leaves the set, and its entry is removed only if this
 * application alone noted it.
 */
#include "shell/gtk/recent_choices.h"

#include <gtk/gtk.h>

namespace vardeko {

namespace {

// The choices that are to go from the list once they show up there.
RecentChoices::Listed& awaited() {
    static RecentChoices::Listed uris;
    return uris;
}

bool noted_here_alone(GtkRecentInfo* info) {
    gsize count = 0;
    gchar** names = gtk_recent_info_get_applications(info, &count);
    // Another application in the entry's list, or more than one, keeps the entry.
    const bool alone = count == 1 && g_strcmp0(names[0], g_get_application_name()) == 0;
    g_strfreev(names);
    return alone;
}

void take_out_shown(GtkRecentManager* recent) {
    std::vector<std::string> ours;
    for (auto it = awaited().begin(); it != awaited().end();) {
        GtkRecentInfo* info = gtk_recent_manager_lookup_item(recent, it->c_str(), nullptr);
        if (!info) {
            ++it;
            continue;
        }
        if (noted_here_alone(info)) ours.push_back(*it);
        gtk_recent_info_unref(info);
        // Erased whether removed or not, so an entry another program also noted is never checked
        // again.
        it = awaited().erase(it);
    }
    // Each removal tells the list's watchers again, this one too, with nothing left awaited.
    for (const auto& uri : ours) gtk_recent_manager_remove_item(recent, uri.c_str(), nullptr);
}

GtkRecentManager* watched_list() {
    GtkRecentManager* recent = gtk_recent_manager_get_default();
    // A function-local static, so the handler is connected only once per process.
    [[maybe_unused]] static const gulong watch =
        g_signal_connect(recent, "changed", G_CALLBACK(+[](GtkRecentManager* changed, gpointer) {
                             take_out_shown(changed);
                         }),
                         nullptr);
    return recent;
}

}  // namespace

RecentChoices::Listed RecentChoices::listed() {
    Listed uris;
    GList* items = gtk_recent_manager_get_items(watched_list());
    for (GList* item = items; item; item = item->next) {
        auto* info = static_cast<GtkRecentInfo*>(item->data);
        uris.insert(gtk_recent_info_get_uri(info));
        gtk_recent_info_unref(info);
    }
    g_list_free(items);
    return uris;
}

void RecentChoices::take_out(const std::vector<std::string>& paths, const Listed& before) {
    for (const auto& path : paths) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri && !before.contains(uri)) awaited().insert(uri);
        g_free(uri);
    }
    take_out_shown(watched_list());
}

}  // namespace vardeko
