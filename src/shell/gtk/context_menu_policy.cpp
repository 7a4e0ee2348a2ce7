#include "shell/gtk/context_menu_policy.h"

#include <algorithm>
#include <iterator>

namespace vardeko {

namespace {

// Named by what they keep rather than by what they drop, so that an entry of a later WebKit that
// loads something stays out too.
constexpr WebKitContextMenuAction kKept[] = {
    WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,  // separators
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

bool is_kept(WebKitContextMenuItem* item) {
    const auto action = webkit_context_menu_item_get_stock_action(item);
    return std::find(std::begin(kKept), std::end(kKept), action) != std::end(kKept);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    bool anything_left = false;
    for (guint at = webkit_context_menu_get_n_items(menu); at-- > 0;) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, at);
        if (!is_kept(item))
            webkit_context_menu_remove(menu, item);
        else if (!webkit_context_menu_item_is_separator(item))
            anything_left = true;
    }
    // A menu of separators alone is not shown.
    return !anything_left;
}

}  // namespace

void attach_context_menu_policy(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace vardeko
