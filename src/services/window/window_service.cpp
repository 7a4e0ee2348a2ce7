/*
 * Handles window requests by resolving a label, either the request's own or the caller's window.
 * It passes each call to the host's windows and fails with that label when the host knows no
 * window by it.
 */
#include "services/window/window_service.h"

#include "shell/host.h"
#include "shell/readable_text.h"

namespace vardeko {

namespace {

// Window requests name their window; without a label they mean the caller's own.
std::string window_label(const Request& request) { return request.args.value("label", request.caller.window); }

}  // namespace

WindowService::WindowService() : Service("window") {
    on("set_title", [this](Request& request, const Reply& reply) {
        const std::string label = window_label(request);
        const std::string& title = readable(request.args.at("value").get_ref<const std::string&>(), kMaxLineBytes,
                                            "the window title");
        // set_title gives false for an unknown label, which the page receives as a failure instead
        // of an ok.
        if (!host_->windows().set_title(label, title)) {
            reply.fail("window not found: " + label);
            return;
        }
        reply.ok();
    });
    on("title", [this](Request& request, const Reply& reply) {
        const std::string label = window_label(request);
        auto title = host_->windows().title(label);
        if (!title) {
            reply.fail("window not found: " + label);
            return;
        }
        reply.ok(*title);
    });
    on("close", [this](Request& request, const Reply& reply) {
        const std::string label = window_label(request);
        // The title lookup only checks that the window exists before its close is asked for.
        if (!host_->windows().title(label)) {
            reply.fail("window not found: " + label);
            return;
        }
        // Answer first: the page may be gone once the window has closed.
        reply.ok();
        host_->windows().request_close(label);
    });
}

}  // namespace vardeko
