/*
 * Keeps the pages' listener registrations under one lock and delivers events through a single
 * delivery function that the host sets. Ids come from a counter starting at 1, and each
 * registration records its web view, so all registrations of a page that is gone can be dropped in
 * one call. deliver copies the matching registrations and the function while it holds the lock,
 * then calls the function after releasing it, so a delivery may register or unregister without
 * deadlocking.
 */
#include "shell/event_bus.h"

#include <algorithm>

namespace vardeko {

void EventBus::set_delivery(EventDelivery delivery) {
    std::lock_guard guard(lock_);
    delivery_ = std::move(delivery);
}

std::uint64_t EventBus::listen(std::string event, std::optional<std::string> window, std::string webview,
                               std::uint64_t handler) {
    std::lock_guard guard(lock_);
    const auto id = next_id_++;
    registrations_.push_back({id, std::move(event), std::move(window), std::move(webview), handler});
    return id;
}

void EventBus::unlisten(const std::string& event, std::uint64_t id) {
    std::lock_guard guard(lock_);
    // Both the id and the event must match; a pair that does not match removes nothing.
    std::erase_if(registrations_, [&](const Registration& r) { return r.id == id && r.event == event; });
}

void EventBus::forget_webview(const std::string& webview) {
    std::lock_guard guard(lock_);
    std::erase_if(registrations_, [&](const Registration& r) { return r.webview == webview; });
}

bool EventBus::has_listener(const std::string& event, const std::string& window) const {
    std::lock_guard guard(lock_);
    return std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        // A registration with no window matches every window.
        return r.event == event && (!r.window || *r.window == window);
    });
}

void EventBus::emit(const std::string& event, const Json& payload) { deliver(event, payload, std::nullopt); }

void EventBus::emit_to(const std::string& window, const std::string& event, const Json& payload) {
    deliver(event, payload, window);
}

void EventBus::deliver(const std::string& event, const Json& payload, const std::optional<std::string>& window) {
    std::vector<Registration> targets;
    EventDelivery delivery;
    {
        std::lock_guard guard(lock_);
        delivery = delivery_;
        for (const auto& r : registrations_)
            if (r.event == event && (!window || !r.window || *r.window == *window)) targets.push_back(r);
    }
    // With no delivery function set, the events are dropped, not queued.
    if (!delivery) return;
    // Each listener gets the event name, its own registration id and the payload.
    for (const auto& r : targets) delivery(r.webview, r.handler, Json{{"event", event}, {"id", r.id}, {"payload", payload}});
}

}  // namespace vardeko
