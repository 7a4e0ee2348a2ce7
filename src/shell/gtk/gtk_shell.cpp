#include "shell/gtk/gtk_shell.h"

#include <cstdlib>

#include "shell/gtk/dark_theme.h"
#include "shell/gtk/download_destination.h"
#include "shell/gtk/exit_signals.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_scheme.h"
#include "shell/gtk/request_channel.h"
#include "shell/logging.h"
#include "shell/page_origin.h"

namespace vardeko {

namespace {

// "de_DE.UTF-8" and its like become "de-DE"; the C locale names no language.
GPtrArray* preferred_languages() {
    GPtrArray* languages = g_ptr_array_new_with_free_func(g_free);
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
        std::string tag(*name);
        if (tag == "C" || tag == "POSIX" || tag.find_first_of(".@") != std::string::npos) continue;
        for (auto& c : tag)
            if (c == '_') c = '-';
        g_ptr_array_add(languages, g_strdup(tag.c_str()));
    }
    g_ptr_array_add(languages, nullptr);
    return languages;
}

// The WebDriver sets the inspector address when it starts the program; nobody else does.
bool started_by_webdriver() {
    const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
    return inspector != nullptr && *inspector != '\0';
}

// Held by the main thread for the whole run, so that work handed to the event loop from other threads
// (g_main_context_invoke: events for the page, a later start's focus request) waits for the loop even
// before it runs, instead of being done at once on the thread that handed it over.
class MainContextOwnership {
public:
    MainContextOwnership() { g_main_context_acquire(nullptr); }
    ~MainContextOwnership() { g_main_context_release(nullptr); }
    MainContextOwnership(const MainContextOwnership&) = delete;
    MainContextOwnership& operator=(const MainContextOwnership&) = delete;
};

std::string first_address(const WindowConfig& window) {
    // The application path "index.html" is the origin's root, so the router starts at "/".
    if (window.url == "index.html") return std::string(kPageOrigin) + "/";
    return std::string(kPageOrigin) + "/" + window.url;
}

}  // namespace

GtkShell::GtkShell(const AppContext& context, KnownFolders folders)
    : context_(context),
      dialogs_([this](const std::string& label) {
          auto* w = window(label);
          return w == nullptr ? nullptr : w->gtk_window();
      }),
      host_(context, std::move(folders), *this, dialogs_),
      automation_(started_by_webdriver()) {
    host_.events().set_delivery([this](const std::string& webview, std::uint64_t handler, const Json& event) {
        deliver_event(webview, handler, event);
    });
}

GtkShell::~GtkShell() {
    host_.events().set_delivery(nullptr);
    // A window's destroy handler looks itself up in windows_: destroy them out of the map.
    auto windows = std::move(windows_);
    windows.clear();
    retired_.clear();
    if (web_context_ != nullptr) g_object_unref(web_context_);
}

void GtkShell::create_web_context() {
    // The page keeps nothing in the web view's own storage (its settings and reports live with the
    // host), so the web view's data and cache stay in memory: no folder of the web view's own naming
    // beside the program's.
    web_context_ = webkit_web_context_new_ephemeral();
    // Report files come from third parties and are parsed in the page.
    webkit_web_context_set_sandbox_enabled(web_context_, TRUE);
    GPtrArray* languages = preferred_languages();
    webkit_web_context_set_preferred_languages(web_context_, reinterpret_cast<const gchar* const*>(languages->pdata));
    g_ptr_array_unref(languages);
    register_page_scheme(web_context_, *context_.embedded_files);
    ask_download_destinations(web_context_, dialogs_, [this](WebKitWebView* view) -> std::optional<std::string> {
        for (const auto& [label, window] : windows_)
            if (window->view() == view) return label;
        return std::nullopt;
    });
    if (const auto& program_folder = host_.folders().resource) load_channel_extension(web_context_, *program_folder);

    if (!automation_) return;
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                         auto* self = static_cast<GtkShell*>(data);
                         WebKitApplicationInfo* info = webkit_application_info_new();
                         const auto& v = self->context_.package.version;
                         webkit_application_info_set_name(info, self->context_.package.name.c_str());
                         webkit_application_info_set_version(info, v.major, v.minor, v.patch);
                         webkit_automation_session_set_application_info(session, info);
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) {
                                              return static_cast<GtkShell*>(shell)->create_view_for_automation();
                                          }),
                                          self);
                     }),
                     this);
}

WebKitWebView* GtkShell::create_view_for_automation() {
    if (windows_.empty()) open_configured_windows();
    return windows_.empty() ? nullptr : windows_.begin()->second->view();
}

void GtkShell::open_configured_windows() {
    for (const auto& config : context_.config.windows) {
        if (!config.create || windows_.count(config.label)) continue;
        auto window = std::make_unique<MainWindow>(*this, config, web_context_, automation_);
        auto* raw = window.get();
        windows_.emplace(config.label, std::move(window));
        host_.notify_window_created(config.label);
        raw->present_configured();
        raw->load(first_address(config));
    }
}

int GtkShell::run(AppBuilder& builder) {
    const MainContextOwnership ownership;
    for (auto& service : builder.take_services()) host_.add_service(std::move(service));
    if (auto exit_code = setup_services_for_run(host_)) return *exit_code;
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_window_icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8,
                                               WindowIcon::kSize, WindowIcon::kSize, WindowIcon::kSize * 4, nullptr,
                                               nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
    prefer_dark_theme();
    create_web_context();

    g_idle_add_once([](gpointer data) { static_cast<GtkShell*>(data)->open_configured_windows(); }, this);
    // Kept to the end of the run: a first signal that comes during the exit work does not cut it
    // short, since the program ends once it is done anyway.
    const ExitSignals signals([this] { close_all_windows(); });
    gtk_main();
    exit_watchdog_.emplace(kExitWorkWithin, 0);
    host_.exit_services();
    // Work still queued answers through the main context: finish it while this thread owns that
    // context, so no answer runs on a worker against windows that are going away.
    host_.stop_workers();
    return 0;
}

// Ends the run as the close button does: a page that listens for close requests does its close work
// first, within the bounds of a close by the user.
void GtkShell::close_all_windows() {
    if (windows_.empty()) {
        gtk_main_quit();
        return;
    }
    for (const auto& label : labels())
        if (auto* w = window(label)) w->close_now_or_when_page_is_done();
}

void GtkShell::window_destroyed(const std::string& label) {
    host_.notify_page_gone(label);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Called from the window's own destroy handler: the wrapper outlives this call.
    retired_.push_back(std::move(it->second));
    windows_.erase(it);
    if (windows_.empty()) gtk_main_quit();
}

MainWindow* GtkShell::window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

void GtkShell::deliver_event(const std::string& webview, std::uint64_t handler, const Json& event) {
    struct Delivery {
        GtkShell* shell;
        std::string webview, message;
    };
    const Json message{{"handler", handler}, {"event", event}};
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            std::unique_ptr<Delivery> d(static_cast<Delivery*>(data));
            if (auto* w = d->shell->window(d->webview)) w->send_event(d->message);
            return G_SOURCE_REMOVE;
        },
        new Delivery{this, webview, message.dump(-1, ' ', false, Json::error_handler_t::replace)});
}

std::vector<std::string> GtkShell::labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, w] : windows_) labels.push_back(label);
    return labels;
}

std::optional<std::string> GtkShell::title(const std::string& label) const {
    auto* w = window(label);
    if (w == nullptr) return std::nullopt;
    const char* t = gtk_window_get_title(w->gtk_window());
    return std::string(t ? t : "");
}

bool GtkShell::set_title(const std::string& label, const std::string& title) {
    auto* w = window(label);
    if (w != nullptr) gtk_window_set_title(w->gtk_window(), title.c_str());
    return w != nullptr;
}

bool GtkShell::request_close(const std::string& label) {
    auto* w = window(label);
    if (w != nullptr) w->close();
    return w != nullptr;
}

void GtkShell::focus_first_window() {
    if (windows_.empty()) return;
    GtkWindow* w = windows_.begin()->second->gtk_window();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    const bool iconified = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
    // A minimised or hidden window is left as it is.
    if (gtk_widget_get_visible(GTK_WIDGET(w)) && !iconified) gtk_window_present_with_time(w, GDK_CURRENT_TIME);
}

std::optional<WindowGeometry> GtkShell::geometry(const std::string& label) const {
    auto* w = window(label);
    if (w == nullptr) return std::nullopt;
    return w->geometry();
}

std::vector<MonitorArea> GtkShell::monitors() const {
    std::vector<MonitorArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return areas;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle r;
        gdk_monitor_get_workarea(monitor, &r);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        areas.push_back({r.x * scale, r.y * scale, static_cast<std::uint32_t>(r.width * scale),
                         static_cast<std::uint32_t>(r.height * scale)});
    }
    return areas;
}

void GtkShell::set_decorated(const std::string& label, bool decorated) {
    if (auto* w = window(label)) gtk_window_set_decorated(w->gtk_window(), decorated);
}

void GtkShell::set_size(const std::string& label, std::uint32_t width, std::uint32_t height) {
    auto* w = window(label);
    if (w == nullptr) return;
    const int scale = w->scale();
    gtk_window_resize(w->gtk_window(), static_cast<int>(width) / scale, static_cast<int>(height) / scale);
}

void GtkShell::set_position(const std::string& label, std::int32_t x, std::int32_t y) {
    auto* w = window(label);
    if (w == nullptr) return;
    const int scale = w->scale();
    gtk_window_move(w->gtk_window(), x / scale, y / scale);
}

void GtkShell::maximize(const std::string& label) {
    if (auto* w = window(label)) gtk_window_maximize(w->gtk_window());
}

void GtkShell::set_fullscreen(const std::string& label, bool fullscreen) {
    auto* w = window(label);
    if (w == nullptr) return;
    if (fullscreen) {
        gtk_window_fullscreen(w->gtk_window());
    } else {
        gtk_window_unfullscreen(w->gtk_window());
    }
}

void GtkShell::show(const std::string& label) {
    if (auto* w = window(label)) gtk_widget_show(GTK_WIDGET(w->gtk_window()));
}

}  // namespace vardeko
