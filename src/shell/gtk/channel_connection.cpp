#include "shell/gtk/channel_connection.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "shell/answer_bound.h"

namespace vardeko {

namespace {

using channel::AnswerKind;

// A page that takes no answer for this long has hung; its connection is dropped.
constexpr int kSendTimeoutSeconds = 10;

// What may be on its way before the writer waits for the page to read: a large answer then wakes the
// page's process a few times instead of once per default socket buffer (about 200 KB), each wake-up
// a wait for the scheduler on a busy machine. The system caps it (net.core.wmem_max).
constexpr int kSendBufferBytes = 4 * 1024 * 1024;

// Drops what the socket took from the front of the parts, and the empty parts after it.
void drop_written(std::vector<iovec>& parts, std::size_t& first, std::size_t written) {
    for (; first < parts.size(); ++first) {
        iovec& part = parts[first];
        const std::size_t taken = std::min(written, part.iov_len);
        part.iov_base = static_cast<char*>(part.iov_base) + taken;
        part.iov_len -= taken;
        written -= taken;
        if (part.iov_len > 0) return;
    }
}

iovec part_of(const void* data, std::size_t size) { return {const_cast<void*>(data), size}; }
iovec part_of(std::string_view text) { return part_of(text.data(), text.size()); }
iovec part_of(const channel::Bytes& bytes) { return part_of(bytes.data(), bytes.size()); }

}  // namespace

ChannelConnection::ChannelConnection(int fd) : fd_(fd) {
    const timeval timeout{kSendTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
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
    } else if (auto* rows = std::get_if<RowTable>(&outcome)) {
        return answer_rows(id, *rows);
    } else {
        text = std::get<Json>(outcome).dump(-1, ' ', false, Json::error_handler_t::replace);
        data = text;
    }
    // The page would take a larger frame for a broken peer and drop the channel.
    if (data.size() > kMaxAnswerBytes) {
        kind = AnswerKind::Failure;
        data = kAnswerTooLargeText;
    }
    const auto head = channel::encode_answer_head(id, kind, data.size());
    send({part_of(head), part_of(data)});
}

void ChannelConnection::answer_rows(std::uint32_t id, const RowTable& rows) {
    const std::string shapes = rows.shapes_text();
    const auto head = channel::encode_rows_head(id, rows.values.size(), shapes.size(), rows.cells.size());
    const std::size_t cells_size = rows.cells.size() * sizeof rows.cells[0];
    if (rows.values.size() + shapes.size() + cells_size > kMaxAnswerBytes) {
        answer(id, Failure{kAnswerTooLargeText});
        return;
    }
    send({part_of(head), part_of(rows.values), part_of(shapes), part_of(rows.cells.data(), cells_size)});
}

void ChannelConnection::event(std::string_view message) {
    // An event too large for a frame cannot be told apart from a broken host: it is dropped.
    if (message.size() > kMaxAnswerBytes) return;
    const auto head = channel::encode_answer_head(0, AnswerKind::Event, message.size());
    send({part_of(head), part_of(message)});
}

// Without the write lock: a writer stuck on a page that reads nothing holds it, and the shutdown is
// what ends its wait.
void ChannelConnection::shut() {
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

void ChannelConnection::send(std::vector<iovec> parts) {
    std::lock_guard guard(write_lock_);
    std::size_t first = 0;
    drop_written(parts, first, 0);
    while (!closed_ && first < parts.size()) {
        msghdr message{};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = parts.size() - first;
        const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (n >= 0) {
            drop_written(parts, first, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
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
