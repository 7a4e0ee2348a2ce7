#pragma once
// How long a page may leave a close request untaken. While the page listens for close requests it
// decides when its window closes, and may take as long as its abort work needs; but a page that has
// not even taken the request within kCloseTakenWithin (busy in a long script, or hung) no longer holds
// the window: it closes as if no page listened.

#include <webkit2/webkit2.h>

#include <functional>

namespace vardeko {

inline constexpr unsigned kCloseTakenWithinSeconds = 5;

class CloseDeadline {
public:
    CloseDeadline(WebKitWebView* view, std::function<void()> on_missed);
    ~CloseDeadline() { cancel(); }
    CloseDeadline(const CloseDeadline&) = delete;
    CloseDeadline& operator=(const CloseDeadline&) = delete;

    // A close request has just been sent to the page: starts the wait, unless one is running.
    void start();
    void cancel();

private:
    static void on_taken(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_missed(gpointer self);

    WebKitWebView* view_;
    std::function<void()> on_missed_;
    GCancellable* probe_ = nullptr;  // set while waiting
    guint timer_ = 0;
};

}  // namespace vardeko
