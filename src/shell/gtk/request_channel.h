#pragma once
// The page's request channel: a socket pair per web view, whose other end the program's web process
// extension receives when its page is created. Requests are read on a thread of the channel's own
// and dispatched with the sending view as their caller, there or on the main thread (Service says
// which); answers are written by whichever thread finishes them. Host events for the page's
// callbacks travel on the same socket.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vardeko {

class Host;

// The folder beside the program that holds the web process extension.
inline constexpr const char* kWebExtensionFolder = "web-extensions";

// Lets the context's web processes load the extension from the program's folder; before the first view.
void load_channel_extension(WebKitWebContext* context, const std::filesystem::path& program_folder);

class ViewChannel;

// Answers the view's page when it asks for its socket, and serves the requests that arrive on it.
// The view's window keeps the channel to send the page its events.
std::shared_ptr<ViewChannel> attach_request_channel(Host& host, const std::string& window_label,
                                                    WebKitWebView* view);

// On the main thread: a host event for one of the page's callbacks ({"handler", "event"} as JSON
// text). A page without a socket has registered no callback, so it misses nothing.
void send_page_event(ViewChannel& channel, std::string_view message);

}  // namespace vardeko
