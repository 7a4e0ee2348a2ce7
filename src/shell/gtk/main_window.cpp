#include "shell/gtk/main_window.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/graphics_device.h"
#include "shell/gtk/context_menu_policy.h"
#include "shell/gtk/drop_grants.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/navigation_policy.h"
#include "shell/gtk/offline_web_view.h"
#include "shell/gtk/request_channel.h"
#include "shell/logging.h"
#include "shell/page_bootstrap.h"
#include "shell/page_origin.h"

namespace vardeko {

namespace {

constexpr const char* kLogTarget = "vardeko::window";
// A page whose process goes down again and again (a report that takes it down at each import, say)
// is not loaded again for ever.
constexpr int kReloadsPerRun = 5;

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "went over its memory limit";
        default: return "was ended";
    }
}

// The web process extension cancels every load that leaves the page origin, but a WebSocket is no
// load: WebKit opens it without asking the extension. The same rule for connections, as the policy
// the web process enforces on every document of the view, keeps those on the page origin too.
std::string connection_policy() { return std::string("connect-src ") + kPageOrigin + " data: blob:"; }

// Workaround for WebKitGTK's composited mode on a machine without a GPU. After any change on the
// page, however small, the compositor draws the whole view anew at 60 frames a second for about a
// third of a second (its frame clock runs on a while the page is idle), with OpenGL drawn by the
// processor on every core. At five import counts a second it never rested, and the import lost an
// eighth of its pace to it. Painted without compositing, a count costs one small paint. This can go
// once the compositor draws no frame in which nothing changed.
namespace software_rendering {

WebKitSettings* view_settings() {
    WebKitSettings* settings = webkit_settings_new();
    if (!has_render_node())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

}  // namespace software_rendering

// The page's background: the colour of the web view's canvas in the dark colour scheme that the page
// asks for from its first line on (rgb 30 30 30). The window and the web view are painted in it before
// the page has painted anything, so that the window does not open on a white frame.
constexpr const char* kPageBackgroundCss = "window { background-color: #1e1e1e; }";
constexpr GdkRGBA kPageBackground{30.0 / 255.0, 30.0 / 255.0, 30.0 / 255.0, 1.0};

void paint_page_background(GtkWindow* window, WebKitWebView* view) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kPageBackgroundCss, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    webkit_web_view_set_background_color(view, &kPageBackground);
}

void add_document_start_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace

MainWindow::MainWindow(GtkShell& shell, const WindowConfig& config, WebKitWebContext* context, bool automation)
    : shell_(shell), config_(config) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(std::lround(config.width)),
                                static_cast<int>(std::lround(config.height)));
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_deletable(window_, config.closable);
    gtk_window_set_accept_focus(window_, config.focus);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    if (config.x && config.y) gtk_window_move(window_, static_cast<int>(*config.x), static_cast<int>(*config.y));

    content_ = webkit_user_content_manager_new();
    add_document_start_script(content_, page_bootstrap_script({config.label, config.label, "/", ":"}));
    for (const auto& source : shell.host().page_scripts()) add_document_start_script(content_, source);
    WebKitSettings* settings = software_rendering::view_settings();
    turn_off_link_hints(settings);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content_, "settings", settings, "is-controlled-by-automation", automation,
                                         "default-content-security-policy", connection_policy().c_str(), nullptr));
    g_object_unref(settings);
    channel_ = attach_request_channel(shell.host(), config.label, view_);
    attach_navigation_policy(view_);
    attach_context_menu_policy(view_);
    attach_drop_grants(view_, shell.host().file_grants());
    close_deadline_ = std::make_unique<CloseDeadline>(view_, [this](const std::string& missed) {
        log_at(LogLevel::Warn, kLogTarget, "the page {}: closing window {}", missed, label());
        destroy();
    });
    paint_page_background(window_, view_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    state_.width = static_cast<std::uint32_t>(std::lround(config.width));
    state_.height = static_cast<std::uint32_t>(std::lround(config.height));
    state_.decorated = config.decorations;
    state_.visible = config.visible;

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    gtk_widget_show(GTK_WIDGET(view_));
}

MainWindow::~MainWindow() {
    if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(content_);
}

void MainWindow::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void MainWindow::present_configured() {
    if (config_.maximized) gtk_window_maximize(window_);
    if (config_.fullscreen) gtk_window_fullscreen(window_);
    if (config_.visible && !gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_widget_show(GTK_WIDGET(window_));
    if (config_.visible && config_.focus) gtk_window_present(window_);
}

WindowGeometry MainWindow::geometry() const { return state_; }

int MainWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

void MainWindow::close() { gtk_window_close(window_); }

void MainWindow::destroy() {
    shell_.host().notify_window_destroying(label());
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::send_event(const std::string& message) { send_page_event(*channel_, message); }

void MainWindow::close_now_or_when_page_is_done() {
    if (!page_holds_window_on_close()) gtk_widget_destroy(GTK_WIDGET(window_));
}

bool MainWindow::page_holds_window_on_close() {
    if (shell_.host().close_requested(label())) return false;
    close_deadline_->start();
    return true;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    return static_cast<MainWindow*>(data)->page_holds_window_on_close();
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->destroyed_ = true;
    self->close_deadline_->cancel();
    self->shell_.window_destroyed(self->label());  // deletes self
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const int scale = self->scale();
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(self->window_, &width, &height);
    gtk_window_get_position(self->window_, &x, &y);
    auto& s = self->state_;
    if (!s.maximized && !s.fullscreen) {
        s.width = static_cast<std::uint32_t>(width * scale);
        s.height = static_cast<std::uint32_t>(height * scale);
        s.prev_x = x * scale;
        s.prev_y = y * scale;
    }
    s.decorated = gtk_window_get_decorated(self->window_);
    s.x = x * scale;
    s.y = y * scale;
    return FALSE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& s = static_cast<MainWindow*>(data)->state_;
    s.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    s.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    s.visible = !(event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN);
    return FALSE;
}

// Event registrations and open files belong to the document that made them: left behind by a page
// that is gone, a close-request registration would take every close request of the window, and it
// would never close; files never released would pile up with each reload.
void MainWindow::page_gone() { shell_.host().notify_page_gone(label()); }

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(data)->page_gone();
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    static_cast<MainWindow*>(data)->page_process_ended(reason);
}

// A blank window helps nobody: the page is loaded again in a new process, and it reads its state
// back from the host. A page that held a close request took its close work with it, and the window
// goes as it would have once that work was done.
void MainWindow::page_process_ended(WebKitWebProcessTerminationReason reason) {
    page_gone();
    if (close_deadline_->running()) {
        close_deadline_->close_soon(fmt::format("lost its web process ({}) while it held the close request",
                                                termination_text(reason)));
        return;
    }
    if (++lost_processes_ > kReloadsPerRun) {
        log_at(LogLevel::Error, kLogTarget, "the page's web process {}: lost {} times in this run, the page is not loaded again",
               termination_text(reason), lost_processes_);
        return;
    }
    log_at(LogLevel::Error, kLogTarget, "the page's web process {}: loading the page again", termination_text(reason));
    webkit_web_view_reload(view_);
}

void MainWindow::on_view_close(WebKitWebView*, gpointer data) {
    // The web view's own close (window.close(), or a WebDriver session ending) removes the window at once.
    static_cast<MainWindow*>(data)->destroy();
}

}  // namespace vardeko
