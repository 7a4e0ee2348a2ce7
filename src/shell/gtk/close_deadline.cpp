#include "shell/gtk/close_deadline.h"

#include <fmt/format.h>

#include <utility>

namespace vardeko {

namespace {

void remove_source(guint& source) {
    if (source != 0) g_source_remove(source);
    source = 0;
}

}  // namespace

CloseDeadline::CloseDeadline(WebKitWebView* view, std::function<void(const std::string&)> on_missed)
    : view_(view), on_missed_(std::move(on_missed)) {}

// The page runs scripts one after another: once a script sent after the close request has run, the
// page has taken the request, whatever its handler then does.
void CloseDeadline::start() {
    if (closed_timer_ != 0) return;
    probe_ = g_cancellable_new();
    webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, probe_, on_taken, this);
    taken_timer_ = g_timeout_add_seconds(kCloseTakenWithinSeconds, on_not_taken, this);
    closed_timer_ = g_timeout_add_seconds(kClosedWithinSeconds, on_not_closed, this);
}

void CloseDeadline::cancel() {
    cancel_probe();
    remove_source(closed_timer_);
}

void CloseDeadline::cancel_probe() {
    if (probe_ == nullptr) return;
    // Its callback still comes, with the cancellation, and then leaves this object alone.
    g_cancellable_cancel(probe_);
    g_clear_object(&probe_);
    remove_source(taken_timer_);
}

void CloseDeadline::on_taken(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (cancelled) return;
    auto* self = static_cast<CloseDeadline*>(data);
    // Any other failure means the page is gone, and with it its registration: nothing holds the
    // window, which goes as it would with no page listening.
    if (value == nullptr) self->close_soon("was gone before it took the close request");
    else self->cancel_probe();
}

// The web view reports a page that went, and fails its scripts, while it tears that page down: the
// window goes once the web view is done with that.
void CloseDeadline::close_soon(std::string what) {
    cancel();
    gone_ = std::move(what);
    closed_timer_ = g_idle_add(on_gone, this);
}

gboolean CloseDeadline::on_gone(gpointer data) {
    auto* self = static_cast<CloseDeadline*>(data);
    self->closed_timer_ = 0;
    self->missed(std::exchange(self->gone_, {}));
    return G_SOURCE_REMOVE;
}

void CloseDeadline::missed(const std::string& what) {
    cancel();
    on_missed_(what);
}

gboolean CloseDeadline::on_not_taken(gpointer data) {
    auto* self = static_cast<CloseDeadline*>(data);
    self->taken_timer_ = 0;
    self->missed(fmt::format("did not take the close request within {} s", kCloseTakenWithinSeconds));
    return G_SOURCE_REMOVE;
}

gboolean CloseDeadline::on_not_closed(gpointer data) {
    auto* self = static_cast<CloseDeadline*>(data);
    self->closed_timer_ = 0;
    self->missed(fmt::format("did not close the window within {} s of the close request", kClosedWithinSeconds));
    return G_SOURCE_REMOVE;
}

}  // namespace vardeko
