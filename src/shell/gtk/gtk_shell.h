#pragma once
// The WebKitGTK shell: one web context, the program's windows, and the event loop.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_builder.h"
#include "shell/exit_watchdog.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/host.h"

namespace vardeko {

class MainWindow;

class GtkShell final : public WindowBackend {
public:
    GtkShell(const AppContext& context, KnownFolders folders);
    ~GtkShell() override;

    Host& host() { return host_; }

    // Sets the services up in order, opens the configured windows and runs the loop until the last window is gone.
    int run(AppBuilder& builder);

    // WindowBackend
    std::vector<std::string> labels() const override;
    std::optional<std::string> title(const std::string& label) const override;
    bool set_title(const std::string& label, const std::string& title) override;
    bool request_close(const std::string& label) override;
    void focus_first_window() override;
    std::optional<WindowGeometry> geometry(const std::string& label) const override;
    std::vector<MonitorArea> monitors() const override;
    void set_decorated(const std::string& label, bool decorated) override;
    void set_size(const std::string& label, std::uint32_t width, std::uint32_t height) override;
    void set_position(const std::string& label, std::int32_t x, std::int32_t y) override;
    void maximize(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool fullscreen) override;
    void show(const std::string& label) override;

    // Called by a window when it is gone.
    void window_destroyed(const std::string& label);
    WebKitWebView* create_view_for_automation();

private:
    void create_web_context();
    void open_configured_windows();
    void close_all_windows();
    MainWindow* window(const std::string& label) const;
    void deliver_event(const std::string& webview, std::uint64_t handler, const Json& event);

    // Declared first, so that it bounds the tearing down of every other member too.
    std::optional<ExitWatchdog> exit_watchdog_;
    const AppContext& context_;
    GtkDialogs dialogs_;
    Host host_;
    WebKitWebContext* web_context_ = nullptr;
    bool automation_ = false;
    std::map<std::string, std::unique_ptr<MainWindow>> windows_;
    std::vector<std::unique_ptr<MainWindow>> retired_;
};

}  // namespace vardeko
