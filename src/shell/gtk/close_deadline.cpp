#include "shell/gtk/close_deadline.h"

namespace vardeko {

CloseDeadline::CloseDeadline(WebKitWebView* view, std::function<void()> on_missed)
    : view_(view), on_missed_(std::move(on_missed)) {}

// The page runs scripts one after another: once a script sent after the close request has run, the
// page has taken the request, whatever its handler then does.
void CloseDeadline::start() {
    if (probe_ != nullptr) return;
    probe_ = g_cancellable_new();
    webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, probe_, on_taken, this);
    timer_ = g_timeout_add_seconds(kCloseTakenWithinSeconds, on_missed, this);
}

void CloseDeadline::cancel() {
    if (probe_ == nullptr) return;
    // Its callback still comes, with the cancellation, and then leaves this object alone.
    g_cancellable_cancel(probe_);
    g_clear_object(&probe_);
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
}

void CloseDeadline::on_taken(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    // Any other failure means the page is gone, and with it its registration: nothing holds the window.
    if (!cancelled) static_cast<CloseDeadline*>(data)->cancel();
}

gboolean CloseDeadline::on_missed(gpointer data) {
    auto* self = static_cast<CloseDeadline*>(data);
    self->timer_ = 0;
    self->cancel();
    self->on_missed_();
    return G_SOURCE_REMOVE;
}

}  // namespace vardeko
