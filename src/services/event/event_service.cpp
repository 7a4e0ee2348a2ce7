/*
 * Turns the page's event requests into calls on the host's event hub: registering a handler for
 * the calling web view, removing one by its id, and emitting a payload to every listener or to one
 * window's listeners. A target that names a window narrows emit_to. Setup must set the host before
 * any request comes.
 */
#include "services/event/event_service.h"

#include "shell/host.h"

namespace vardeko {

namespace {

// {"kind": "Any"} or {"kind": "Window", "label": ...}; no target means any.
std::optional<std::string> window_of_target(const Json& args) {
    auto it = args.find("target");
    // A target that is missing, is not an object, or has kind "Any" (or no kind) means any window;
    // any other kind needs a label, and at() throws without one.
    if (it == args.end() || !it->is_object() || it->value("kind", "Any") == "Any") return std::nullopt;
    return it->at("label").get<std::string>();
}

}  // namespace

EventService::EventService() : Service("event") {
    on("listen", [this](Request& request, const Reply& reply) {
        const auto& a = request.args;
        reply.ok(host_->events().listen(a.at("event").get<std::string>(), window_of_target(a), request.caller.webview,
                                        a.at("handler").get<std::uint64_t>()));
    });
    on("unlisten", [this](Request& request, const Reply& reply) {
        host_->events().unlisten(request.args.at("event").get<std::string>(),
                                 request.args.at("eventId").get<std::uint64_t>());
        reply.ok();
    });
    on("emit", [this](Request& request, const Reply& reply) {
        host_->events().emit(request.args.at("event").get<std::string>(), request.args.value("payload", Json()));
        reply.ok();
    });
    on("emit_to", [this](Request& request, const Reply& reply) {
        const auto window = window_of_target(request.args);
        const auto event = request.args.at("event").get<std::string>();
        const auto payload = request.args.value("payload", Json());
        // Without a window target, emit_to behaves like emit.
        if (window) {
            host_->events().emit_to(*window, event, payload);
        } else {
            host_->events().emit(event, payload);
        }
        reply.ok();
    });
}

}  // namespace vardeko
