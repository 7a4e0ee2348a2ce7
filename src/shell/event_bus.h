#pragma once
// Host-to-page events: registrations of page callbacks, and delivery of emitted events to them.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/request.h"

namespace vardeko {

// Runs a page callback in the web view that registered it.
using EventDelivery = std::function<void(const std::string& webview, std::uint64_t handler, const Json& event)>;

class EventBus {
public:
    void set_delivery(EventDelivery delivery);

    // A registration of `handler` in `webview`; `window` empty means any target.
    std::uint64_t listen(std::string event, std::optional<std::string> window, std::string webview,
                         std::uint64_t handler);
    void unlisten(const std::string& event, std::uint64_t id);
    // Drops every registration of a web view, whose page is gone.
    void forget_webview(const std::string& webview);
    bool has_listener(const std::string& event, const std::string& window) const;

    // To every listener of the event.
    void emit(const std::string& event, const Json& payload);
    // To the listeners of one window and those registered for any target.
    void emit_to(const std::string& window, const std::string& event, const Json& payload);

private:
    struct Registration {
        std::uint64_t id;
        std::string event;
        std::optional<std::string> window;
        std::string webview;
        std::uint64_t handler;
    };
    void deliver(const std::string& event, const Json& payload, const std::optional<std::string>& window);

    mutable std::mutex lock_;
    std::vector<Registration> registrations_;
    std::uint64_t next_id_ = 1;
    EventDelivery delivery_;
};

}  // namespace vardeko
