#pragma once
// A host service: a named set of operations the page may request, with set-up and exit work.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/request.h"

namespace vardeko {

class Host;

// Thrown by a service's set-up; ends the start with the message.
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown by a service's set-up when the start has nothing more to do (it was handed over to the
// running instance): the process ends with the code, without any service's exit work.
struct SetupExit {
    int code;
};

class Service {
public:
    using Handler = std::function<void(Request&, const Reply&)>;

    explicit Service(std::string name) : name_(std::move(name)) {}
    virtual ~Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const std::string& name() const { return name_; }
    // Whether its requests may be handled on any thread, not only the main one.
    bool handles_any_thread() const { return any_thread_; }

    // Called once, in registration order, before any window exists.
    virtual void setup(Host&) {}
    // Called once when the application exits, in registration order.
    virtual void exit() {}
    // A window was created (before it is first shown), or is about to be destroyed.
    virtual void window_created(const std::string& /*label*/) {}
    virtual void window_destroying(const std::string& /*label*/) {}
    // The page in a web view is gone: its document was replaced (a reload, another address), its web
    // process ended, or its window went. What the page held should go with it.
    virtual void page_gone(const std::string& /*webview*/) {}

    // Runs the operation; false when this service has no such operation.
    bool handle(Request& request, const Reply& reply) const {
        auto it = handlers_.find(std::string(request.operation()));
        if (it == handlers_.end()) return false;
        it->second(request, reply);
        return true;
    }

protected:
    void on(const std::string& operation, Handler handler) { handlers_[operation] = std::move(handler); }
    // For a service whose handlers touch nothing of the toolkit's and guard their own state: the
    // request channel then hands its requests over where they arrive, without the main loop.
    void handle_on_any_thread() { any_thread_ = true; }

private:
    std::string name_;
    std::map<std::string, Handler> handlers_;
    bool any_thread_ = false;
};

}  // namespace vardeko
