#pragma once
// How long a page may hold a close request. While the page listens for close requests it decides
// when its window closes, so that its abort work can finish; but a page that has not even taken the
// request within kCloseTakenWithin (busy in a long script, or hung) no longer holds the window, and
// neither does one that has not closed it within kClosedWithin (waiting for a request that never
// returns, such as a read on a mount that stopped answering): it closes as if no page listened.
// With the bound on the exit work that follows, the program ends within ten seconds of a close.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vardeko {

inline constexpr unsigned kCloseTakenWithinSeconds = 5;
inline constexpr unsigned kClosedWithinSeconds = 7;

class CloseDeadline {
public:
    // `on_missed` is told which wait ran out, or that the page went before it took the request.
    CloseDeadline(WebKitWebView* view, std::function<void(const std::string& missed)> on_missed);
    ~CloseDeadline() { cancel(); }
    CloseDeadline(const CloseDeadline&) = delete;
    CloseDeadline& operator=(const CloseDeadline&) = delete;

    // A close request has just been sent to the page: starts the waits, unless they are running.
    // Later requests neither restart nor lengthen them.
    void start();
    void cancel();
    // From the first close request until the window goes or the waits are cancelled.
    bool running() const { return closed_timer_ != 0; }
    // The page went while it held the request: the window goes without waiting any longer, as soon
    // as the event loop is back.
    void close_soon(std::string what);

private:
    static void on_taken(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_not_taken(gpointer self);
    static gboolean on_not_closed(gpointer self);
    static gboolean on_gone(gpointer self);
    void cancel_probe();
    void missed(const std::string& what);

    WebKitWebView* view_;
    std::function<void(const std::string&)> on_missed_;
    GCancellable* probe_ = nullptr;  // set until the page has taken the request
    guint taken_timer_ = 0;
    guint closed_timer_ = 0;  // set from the first request until the window goes
    std::string gone_;        // what close_soon was told
};

}  // namespace vardeko
