#pragma once
// One top-level window holding one web view that shows the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/app_context.h"
#include "shell/gtk/close_deadline.h"
#include "shell/window_backend.h"

namespace vardeko {

class GtkShell;
class ViewChannel;

class MainWindow {
public:
    MainWindow(GtkShell& shell, const WindowConfig& config, WebKitWebContext* context, bool automation);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    const std::string& label() const { return config_.label; }
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* view() const { return view_; }

    void load(const std::string& url);
    // Shows the window as configured, unless a restored state has shown it already.
    void present_configured();
    WindowGeometry geometry() const;
    // Physical pixels per GTK pixel.
    int scale() const;
    // A close request, decided by the page while it listens for them.
    void close();
    // The same close request made at once, not through the toolkit's delete event, which a window
    // the toolkit has not shown yet never gets: the window goes now unless the page holds it.
    void close_now_or_when_page_is_done();
    // Removes the window at once; the services hear that it goes.
    void destroy();
    // A host event for one of the page's callbacks, as JSON text.
    void send_event(const std::string& message);

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    // Asks the page when it listens for close requests, within the close deadline; true while it
    // holds the window.
    bool page_holds_window_on_close();
    void page_gone();
    void page_process_ended(WebKitWebProcessTerminationReason reason);

    GtkShell& shell_;
    WindowConfig config_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<ViewChannel> channel_;
    WebKitUserContentManager* content_ = nullptr;
    // Last known state; GTK answers nothing useful once the window is being destroyed.
    WindowGeometry state_;
    bool destroyed_ = false;
    std::unique_ptr<CloseDeadline> close_deadline_;
    int lost_processes_ = 0;  // in this run
};

}  // namespace vardeko
