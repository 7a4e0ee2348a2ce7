#include "shell/gtk/request_channel.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

#include "shell/gtk/channel_connection.h"
#include "shell/host.h"
#include "shell/logging.h"
#include "web_extension/channel_frames.h"

namespace vardeko {

// One web view's channel: the connection its page holds now (a restarted web process asks for a
// new one, which replaces it) and the main-loop watch that reads its requests. Shared by the view's
// signal and the watch, since a request may close the window while its watch is reading.
class ViewChannel : public std::enable_shared_from_this<ViewChannel> {
public:
    ViewChannel(Host& host, std::string window_label, WebKitWebView* view)
        : host_(host), window_label_(std::move(window_label)), view_(view) {}
    ~ViewChannel() { drop(); }
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;

    // The socket's other end, for the page that asked; -1 when no socket could be made.
    int connect() {
        int ends[2];
        if (view_ == nullptr || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        drop();
        connection_ = std::make_shared<ChannelConnection>(ends[0]);
        watch_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, ends[0], GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    on_readable, new std::shared_ptr<ViewChannel>(shared_from_this()),
                                    [](gpointer data) { delete static_cast<std::shared_ptr<ViewChannel>*>(data); });
        return ends[1];
    }

    void event(std::string_view message) {
        if (connection_) connection_->event(message);
    }

    // The view is going: no more requests are read, answers on their way are dropped.
    void detach() {
        view_ = nullptr;
        drop();
    }

private:
    void drop() {
        if (watch_ != 0) g_source_remove(watch_);
        watch_ = 0;
        if (connection_) connection_->shut();
        connection_.reset();
        incoming_ = {};
    }

    static gboolean on_readable(int fd, GIOCondition, gpointer data) {
        // Held here: the requests below may detach the channel and end its watch.
        const auto self = *static_cast<std::shared_ptr<ViewChannel>*>(data);
        return self->read(fd) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    // Whether the watch goes on.
    bool read(int fd) {
        std::uint8_t buffer[64 * 1024];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) incoming_.feed(buffer, static_cast<std::size_t>(n));
        const bool ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        const auto connection = connection_;
        bool malformed = false;
        while (auto payload = incoming_.next()) {
            auto request = channel::decode_request(*payload);
            if (!request) {
                malformed = true;
                break;
            }
            dispatch(connection, std::move(*request));
            if (connection_ != connection) return false;  // detached or replaced meanwhile
        }
        if (!ended && !malformed && !incoming_.broken()) return true;
        // The page's process ended, or it sent what no page of ours sends.
        watch_ = 0;
        drop();
        return false;
    }

    void dispatch(const std::shared_ptr<ChannelConnection>& connection, channel::RequestFrame frame) {
        auto pending = std::make_shared<PendingAnswer>(connection, frame.id);
        Reply answer([pending](Outcome outcome) { pending->finish(outcome); });
        Request request;
        request.name = std::move(frame.name);
        const char* uri = webkit_web_view_get_uri(view_);
        request.caller = {window_label_, window_label_, uri ? uri : ""};
        try {
            if (!frame.args.empty()) request.args = Json::parse(frame.args);
            if (frame.headers) request.headers = Json::parse(*frame.headers).get<std::map<std::string, std::string>>();
        } catch (const std::exception& error) {
            answer.fail(std::string("malformed request: ") + error.what());
            return;
        }
        request.body = std::move(frame.body);
        host_.dispatch(std::move(request), answer);
    }

    Host& host_;
    const std::string window_label_;
    WebKitWebView* view_;
    std::shared_ptr<ChannelConnection> connection_;
    guint watch_ = 0;
    channel::FrameReader incoming_;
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
    return channel;
}

void send_page_event(ViewChannel& channel, std::string_view message) { channel.event(message); }

}  // namespace vardeko
