/*
 * Holds the shell's shared parts and routes page requests and window events to the registered
 * services. Services are registered first, then set up in registration order; services_set_up_
 * counts how many finished set-up, and every notification and exit_services reaches only that
 * leading run of services. Each request passes the permission check, then goes to the service
 * named by the part of its name before "|", and a std::exception from the handler becomes the
 * reply's failure. The worker pool is the last member built and is torn down first, in the
 * destructor body.
 */
#include "shell/host.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "shell/page_events.h"

namespace vardeko {

// The worker count is hardware_concurrency clamped to 2..8: a machine reporting 0 (unknown) gets
// 2, and one with 16 threads gets 8.
Host::Host(const AppContext& context, KnownFolders folders, WindowBackend& windows, DialogBackend& dialogs)
    : context_(context),
      folders_(std::move(folders)),
      windows_(windows),
      dialogs_(dialogs),
      workers_(std::make_unique<WorkerPool>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u))) {}

Host::~Host() {
    // Tasks still queued may reach into the services: let them finish before the services go.
    workers_.reset();
}

void Host::add_service(std::unique_ptr<Service> service) { services_.push_back(std::move(service)); }

void Host::setup_services() {
    // The counter advances only after setup returns, so if the third service throws,
    // services_set_up_ stays 2, a later call resumes at the service that threw, and exit_services
    // exits only the first two.
    for (; services_set_up_ < services_.size(); ++services_set_up_) services_[services_set_up_]->setup(*this);
}

void Host::exit_services() {
    for (std::size_t i = 0; i < services_set_up_; ++i) services_[i]->exit();
    // Resetting to zero makes a second exit_services do nothing and stops later notifications from
    // reaching any service.
    services_set_up_ = 0;
}

void Host::notify_window_created(const std::string& label) {
    for (std::size_t i = 0; i < services_set_up_; ++i) services_[i]->window_created(label);
}

void Host::notify_window_destroying(const std::string& label) {
    for (std::size_t i = 0; i < services_set_up_; ++i) services_[i]->window_destroying(label);
}

void Host::notify_page_gone(const std::string& webview) {
    // The web view's registrations are dropped before the services hear, so a service reacting to
    // page_gone finds none of them left on the bus.
    events_.forget_webview(webview);
    for (std::size_t i = 0; i < services_set_up_; ++i) services_[i]->page_gone(webview);
}

bool Host::close_requested(const std::string& label) {
    // The host does not wait for the page's handler; a page that does not take the request in time,
    // or does not close within the bound, loses the window (the toolkit's window sees to that).
    if (events_.has_listener(kCloseRequestedEvent, label)) {
        // Each call while the listener exists forwards the request again and returns false;
        // nothing closes here.
        events_.emit_to(label, kCloseRequestedEvent, nullptr);
        return false;
    }
    // Services hear before true is returned, so they act while the window still exists.
    notify_window_destroying(label);
    return true;
}

const Service* Host::find_service(std::string_view name) const {
    // The first service with the name wins; a later registration under the same name is never
    // found.
    for (const auto& s : services_)
        if (s->name() == name) return s.get();
    return nullptr;
}

void Host::dispatch(Request request, const Reply& reply) {
    // The permission check comes before any lookup, so a refused request never reaches a service
    // and fails with the refusal text.
    auto checked = context_.permissions.check(request.name, request.caller);
    if (auto* refusal = std::get_if<Failure>(&checked)) {
        reply.fail(refusal->message);
        return;
    }
    // The grants that let the request through travel with it, so the service can read their
    // scopes.
    request.grants = std::get<0>(std::move(checked));
    const Service* service = find_service(request.service());
    try {
        // A service that returns false from handle gets the same failure as a missing service.
        if (service == nullptr || !service->handle(request, reply))
            reply.fail("Command " + request.name + " is granted but not implemented by this host");
    } catch (const std::exception& error) {
        reply.fail(error.what());
    }
}

bool Host::dispatches_on_any_thread(const Request& request) const {
    const Service* service = find_service(request.service());
    return service != nullptr && service->handles_any_thread();
}

// SetupExit ends the start with its own code; any other std::exception is printed and gives 101;
// nullopt means every service is set up and the run goes on.
std::optional<int> setup_services_for_run(Host& host) {
    try {
        host.setup_services();
    } catch (const SetupExit& exit) {
        return exit.code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error while running the application: %s\n", error.what());
        return 101;
    }
    return std::nullopt;
}

}  // namespace vardeko
