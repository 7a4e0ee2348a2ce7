#pragma once
// What every service sees of the running shell.

#include <memory>
#include <optional>
#include <vector>

#include "platform/known_folders.h"
#include "shell/app_context.h"
#include "shell/dialog_backend.h"
#include "shell/event_bus.h"
#include "shell/file_grants.h"
#include "shell/service_files.h"
#include "shell/resource_table.h"
#include "shell/service.h"
#include "shell/window_backend.h"
#include "shell/worker_pool.h"

namespace vardeko {

class Host {
public:
    Host(const AppContext& context, KnownFolders folders, WindowBackend& windows, DialogBackend& dialogs);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const AppContext& context() const { return context_; }
    const KnownFolders& folders() const { return folders_; }
    EventBus& events() { return events_; }
    WorkerPool& workers() { return *workers_; }
    // Runs what is queued and ends the workers; later posts are dropped.
    void stop_workers() { workers_->stop(); }
    WindowBackend& windows() { return windows_; }
    DialogBackend& dialogs() { return dialogs_; }
    FileGrants& file_grants() { return file_grants_; }
    ResourceTable& resources() { return resources_; }
    ServiceFiles& service_files() { return service_files_; }

    // Services in registration order; registering records a service and sets nothing up.
    void add_service(std::unique_ptr<Service> service);
    // Sets up the services in registration order; a SetupError or SetupExit stops at the service that threw it.
    void setup_services();
    // Exit work of every service that was set up, in registration order.
    void exit_services();
    const Service* find_service(std::string_view name) const;

    // Scripts every page runs at document start, before its own; added by services during set-up.
    void add_page_script(std::string source) { page_scripts_.push_back(std::move(source)); }
    const std::vector<std::string>& page_scripts() const { return page_scripts_; }

    // Tells every service that was set up.
    void notify_window_created(const std::string& label);
    void notify_window_destroying(const std::string& label);
    // Forgets the event registrations of the web view's page, which is gone, and tells every service
    // that was set up.
    void notify_page_gone(const std::string& webview);

    // A close request for a window, from the person or from the page. While the page listens for
    // close requests it decides: the request goes to the page and false comes back, however often it
    // is asked. Otherwise the services hear that the window goes, and the window should close now.
    bool close_requested(const std::string& label);

    // Checks and routes one page request; the reply is called exactly once. On the main thread, or on
    // any thread for a request of a service that handles any thread.
    void dispatch(Request request, const Reply& reply);
    // Whether the request's service handles its requests on any thread (false for no such service).
    bool dispatches_on_any_thread(const Request& request) const;

private:
    const AppContext& context_;
    KnownFolders folders_;
    WindowBackend& windows_;
    DialogBackend& dialogs_;
    EventBus events_;
    FileGrants file_grants_;
    ResourceTable resources_;
    ServiceFiles service_files_;
    std::vector<std::unique_ptr<Service>> services_;
    std::size_t services_set_up_ = 0;
    std::vector<std::string> page_scripts_;
    std::unique_ptr<WorkerPool> workers_;
};

// Sets the services up for a run; the process's exit code when the start ends there instead (after a
// failure, whose message is then on standard error).
std::optional<int> setup_services_for_run(Host& host);

}  // namespace vardeko
