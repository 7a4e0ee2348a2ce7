#include "shell/gtk/channel_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace vardeko {

namespace {

using channel::AnswerKind;

// A page that takes no answer for this long has hung; its connection is dropped.
constexpr int kSendTimeoutSeconds = 10;

// Room for the frame's own numbers beside the data.
constexpr std::size_t kMaxAnswerData = channel::kMaxFrame - 64;

}  // namespace

ChannelConnection::ChannelConnection(int fd) : fd_(fd) {
    const timeval timeout{kSendTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

ChannelConnection::~ChannelConnection() { ::close(fd_); }

void ChannelConnection::answer(std::uint32_t id, const Outcome& outcome) {
    std::string text;
    std::string_view data;
    AnswerKind kind = AnswerKind::Json;
    if (auto* failure = std::get_if<Failure>(&outcome)) {
        kind = AnswerKind::Failure;
        data = failure->message;
    } else if (auto* bytes = std::get_if<Bytes>(&outcome)) {
        kind = AnswerKind::Bytes;
        data = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else if (auto* written = std::get_if<JsonText>(&outcome)) {
        data = written->text;
    } else {
        text = std::get<Json>(outcome).dump(-1, ' ', false, Json::error_handler_t::replace);
        data = text;
    }
    // The page would take a larger frame for a broken peer and drop the channel.
    if (data.size() > kMaxAnswerData) {
        kind = AnswerKind::Failure;
        data = "the answer is too large for the request channel";
    }
    send(channel::encode_answer(id, kind, data));
}

void ChannelConnection::event(std::string_view message) {
    // An event too large for a frame cannot be told apart from a broken host: it is dropped.
    if (message.size() <= kMaxAnswerData) send(channel::encode_answer(0, AnswerKind::Event, message));
}

void ChannelConnection::shut() {
    std::lock_guard guard(write_lock_);
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

void ChannelConnection::send(const channel::Bytes& frame) {
    std::lock_guard guard(write_lock_);
    std::size_t sent = 0;
    while (!closed_ && sent < frame.size()) {
        const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // Gone, or hung past the time-out: the page cannot take answers any more.
            closed_ = true;
            ::shutdown(fd_, SHUT_RDWR);
        }
    }
}

PendingAnswer::~PendingAnswer() {
    if (!answered_) connection_->answer(id_, Failure{"the host dropped the request unanswered"});
}

void PendingAnswer::finish(const Outcome& outcome) {
    answered_ = true;
    connection_->answer(id_, outcome);
}

}  // namespace vardeko
