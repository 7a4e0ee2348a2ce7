#include "shell/gtk/dark_theme.h"

#include <gtk/gtk.h>

namespace vardeko {

namespace {

// GTK 3's own theme, compiled into the toolkit, dark variant included.
constexpr const char* kBuiltInTheme = "Adwaita";

// A theme that has no dark variant stays light when asked for one; its window's text tells.
bool windows_have_dark_text() {
    g_autoptr(GtkWidgetPath) path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_widget_path_iter_set_object_name(path, -1, "window");
    g_autoptr(GtkStyleContext) style = gtk_style_context_new();
    gtk_style_context_set_path(style, path);
    GdkRGBA text;
    gtk_style_context_get_color(style, GTK_STATE_FLAG_NORMAL, &text);
    return 0.2126 * text.red + 0.7152 * text.green + 0.0722 * text.blue < 0.5;
}

}  // namespace

void prefer_dark_theme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return;
    // Set by the program, the setting outranks the desktop's settings file and settings daemon.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (windows_have_dark_text()) g_object_set(settings, "gtk-theme-name", kBuiltInTheme, nullptr);
}

}  // namespace vardeko
