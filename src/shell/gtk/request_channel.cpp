#include "shell/gtk/request_channel.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/gtk/channel_connection.h"
#include "shell/host.h"
#include "shell/logging.h"
#include "shell/request_json.h"
#include "shell/request_thread.h"
#include "web_extension/channel_frames.h"

namespace vardeko {

// One web view's channel: the connection its page holds now (a restarted web process asks for a
// new one, which replaces it) and the thread that reads its requests. The reader hands the requests
// of services that handle any thread over where they arrive, and the others to the main loop in
// order, so that an import's requests never wait for a turn of the toolkit's loop. Owned by the
// view's signals; a hand-over to the main loop, which may outlive the view, holds it weakly.
class ViewChannel : public std::enable_shared_from_this<ViewChannel> {
public:
    ViewChannel(Host& host, std::string window_label, WebKitWebView* view)
        : host_(host), window_label_(std::move(window_label)), view_(view) {
        address_changed();
    }
    ~ViewChannel() { drop(); }
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;

    // The socket's other end, for the page that asked; -1 when no socket could be made.
    int connect() {
        int ends[2];
        if (view_ == nullptr || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        drop();
        connection_ = std::make_shared<ChannelConnection>(ends[0]);
        reader_ = std::thread([this, connection = connection_, fd = ends[0]] { read(connection, fd); });
        return ends[1];
    }

    void event(std::string_view message) {
        if (connection_) connection_->event(message);
    }

    // On the main thread, as the view's address changes: the caller of the requests that follow.
    void address_changed() {
        const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
        std::lock_guard guard(address_lock_);
        address_ = uri ? uri : "";
    }

    // The view is going: no more requests are read, answers on their way are dropped.
    void detach() {
        view_ = nullptr;
        drop();
    }

private:
    // Ends the connection, which ends its reader, and waits for the reader: it waits for nothing
    // itself but the socket and the page's statement it may be running, so this is short.
    void drop() {
        if (connection_) connection_->shut();
        connection_.reset();
        if (reader_.joinable()) reader_.join();
    }

    // On the reader thread, until the page's process ends, it sends what no page of ours sends, or
    // the connection is shut. The reader waits in poll, not in recv: the socket has one queue of
    // waiters for both directions, and each answer the page takes wakes whoever sleeps in recv on
    // it, while poll sleeps until a request comes. A request every 0.2 ms made that a second
    // wake-up of this thread for each.
    void read(const std::shared_ptr<ChannelConnection>& connection, int fd) {
        mark_request_thread();
        channel::FrameReader incoming(channel::kMaxRequestFrame);
        std::uint8_t buffer[64 * 1024];
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0 && errno != EINTR) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            incoming.feed(buffer, static_cast<std::size_t>(n));
            bool malformed = false;
            while (auto payload = incoming.next()) {
                auto request = channel::decode_request(*payload);
                if (!request) {
                    malformed = true;
                    break;
                }
                dispatch(connection, std::move(*request));
            }
            if (malformed || incoming.broken()) break;
        }
        connection->shut();
    }

    void dispatch(const std::shared_ptr<ChannelConnection>& connection, channel::RequestFrame frame) {
        auto pending = std::make_shared<PendingAnswer>(connection, frame.id);
        Reply answer([pending](Outcome outcome) { pending->finish(outcome); });
        Request request;
        request.name = std::move(frame.name);
        {
            std::lock_guard guard(address_lock_);
            request.caller = {window_label_, window_label_, address_};
        }
        try {
            if (!frame.args.empty()) request.args = parse_request_json(frame.args);
            if (frame.headers) request.headers = parse_request_json(*frame.headers).get<std::map<std::string, std::string>>();
        } catch (const MalformedRequest& error) {
            answer.fail(error.what());
            return;
        } catch (const std::exception& error) {
            answer.fail(std::string("malformed request: ") + error.what());
            return;
        }
        request.body = std::move(frame.body);
        // Behind a hand-over still waiting, a request waits its turn too: the page's requests keep
        // their order across services (a listener registered before the line it is to hear).
        if (*handed_over_ == 0 && host_.dispatches_on_any_thread(request)) {
            host_.dispatch(std::move(request), answer);
        } else {
            to_main_loop(connection, std::move(request), std::move(answer));
        }
    }

    // Hand-overs run in the order they were made. One whose connection was dropped meanwhile is
    // dropped too, and its reply fails on a connection that takes nothing any more.
    void to_main_loop(const std::shared_ptr<ChannelConnection>& connection, Request request, Reply answer) {
        struct HandOver {
            std::weak_ptr<ViewChannel> channel;
            std::shared_ptr<ChannelConnection> connection;
            Request request;
            Reply answer;
            std::shared_ptr<std::atomic<int>> waiting;
            ~HandOver() { --*waiting; }
        };
        ++*handed_over_;
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* hand_over = static_cast<HandOver*>(data);
                const auto self = hand_over->channel.lock();
                if (self && self->connection_ == hand_over->connection)
                    self->host_.dispatch(std::move(hand_over->request), hand_over->answer);
                return G_SOURCE_REMOVE;
            },
            new HandOver{weak_from_this(), connection, std::move(request), std::move(answer), handed_over_},
            [](gpointer data) { delete static_cast<HandOver*>(data); });
    }

    Host& host_;
    const std::string window_label_;
    WebKitWebView* view_;  // main thread only
    std::shared_ptr<ChannelConnection> connection_;  // main thread only
    std::thread reader_;
    // Hand-overs to the main loop not yet run; shared with them, which may outlive the channel.
    std::shared_ptr<std::atomic<int>> handed_over_ = std::make_shared<std::atomic<int>>(0);
    std::mutex address_lock_;
    std::string address_;
};

namespace {

using ChannelHolder = std::shared_ptr<ViewChannel>;

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), channel::kConnectMessage) != 0) return FALSE;
    const int fd = (*static_cast<ChannelHolder*>(data))->connect();
    GUnixFDList* fds = fd >= 0 ? g_unix_fd_list_new_from_array(&fd, 1) : nullptr;
    // The page learns from a reply without a socket that it has no channel.
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new_with_fd_list(channel::kConnectMessage, nullptr, fds));
    if (fds != nullptr) g_object_unref(fds);
    return TRUE;
}

}  // namespace

void load_channel_extension(WebKitWebContext* context, const std::filesystem::path& program_folder) {
    const auto folder = program_folder / kWebExtensionFolder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        // The page cannot reach the host at all: a broken installation, which the log says plainly.
        log_at(LogLevel::Error, "vardeko::shell", "the web process extension is missing: {}", folder.string());
        return;
    }
    // Under the sandbox the web process sees only what it is given; WebKit does not give it this.
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
    g_signal_connect_data(context, "initialize-web-extensions",
                          G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
                              webkit_web_context_set_web_extensions_directory(
                                  context, static_cast<std::string*>(data)->c_str());
                          }),
                          new std::string(folder.string()),
                          [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

std::shared_ptr<ViewChannel> attach_request_channel(Host& host, const std::string& window_label,
                                                    WebKitWebView* view) {
    auto channel = std::make_shared<ViewChannel>(host, window_label, view);
    g_signal_connect_data(view, "user-message-received", G_CALLBACK(on_user_message), new ChannelHolder(channel),
                          [](gpointer data, GClosure*) {
                              auto* holder = static_cast<ChannelHolder*>(data);
                              (*holder)->detach();
                              delete holder;
                          },
                          GConnectFlags(0));
    g_signal_connect_data(view, "notify::uri",
                          G_CALLBACK(+[](WebKitWebView*, GParamSpec*, gpointer data) {
                              (*static_cast<ChannelHolder*>(data))->address_changed();
                          }),
                          new ChannelHolder(channel),
                          [](gpointer data, GClosure*) { delete static_cast<ChannelHolder*>(data); }, GConnectFlags(0));
    return channel;
}

void send_page_event(ViewChannel& channel, std::string_view message) { channel.event(message); }

}  // namespace vardeko
