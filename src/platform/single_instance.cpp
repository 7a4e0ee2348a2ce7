/*
 * Lets one process at a time hold a flock'd lock file, and lets later processes hand their start
 * to it over a Unix stream socket. The holder's HandOverEndpoint binds the socket and runs serve
 * on its own thread. That thread accepts each connection, checks the peer's user, reads a tag, a
 * length and the data, calls the receiver and answers. send_hand_over writes the same frame and
 * succeeds only once the answer is read. The wake_ pipe is shared between the destructor and the
 * serving thread: one byte written to it ends every wait on the socket and on a half-sent message.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/descriptor.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// Far above any command line the system allows; a longer message is no hand-over.
constexpr std::uint32_t kMaxDataBytes = 16 * 1024 * 1024;
// Written back only after the receiver has returned, so a sender's success means the message was
// handled.
constexpr std::uint32_t kHandled = 1;

// Reads errno when called, so it must be made right after the failing call, before anything else
// can change errno.
std::system_error system_failure(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Nothing when the path does not fit into a socket address.
std::optional<sockaddr_un> socket_address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // sun_path needs room for the closing NUL, so a path as long as the array is refused; with
    // Linux's 108-byte sun_path, 107 characters fit.
    if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// A peer that stops sending in the middle of a message must not hold the other side for good.
constexpr int kPeerTimeoutMs = 5000;

// Waits for `fd` to be readable; false when `wake` became readable first (a negative `wake` is none)
// or the time-out (negative: none) passed.
bool wait_readable(int fd, int wake, int timeout_ms = -1) {
    // poll ignores a negative descriptor, so with no wake descriptor only fd is watched.
    std::array<pollfd, 2> watched{{{fd, POLLIN, 0}, {wake, POLLIN, 0}}};
    for (;;) {
        const int ready = ::poll(watched.data(), watched.size(), timeout_ms);
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The wake pipe is checked first, so a stop wins even when data is waiting too. Any event
        // on fd, hang-up or error included, counts as readable; the read that follows then returns
        // 0 or fails.
        if (watched[1].revents != 0) return false;
        if (watched[0].revents != 0) return true;
    }
}

bool read_exactly(int fd, void* buffer, std::size_t size, int wake = -1) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        // Each chunk gets its own 5-second wait, so the time-out bounds the gap between chunks,
        // not the whole message.
        if (!wait_readable(fd, wake, kPeerTimeoutMs)) return false;
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the peer closed before the whole count arrived.
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails with EPIPE
        // instead.
        const ssize_t n = ::send(fd, in, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Fixes the byte order on the socket whatever the host's order is; 0x01020304 goes out as 04 03 02
// 01.
std::array<unsigned char, 4> little_endian(std::uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

std::uint32_t from_little_endian(const std::array<unsigned char, 4>& bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

bool write_u32(int fd, std::uint32_t value) {
    const auto bytes = little_endian(value);
    return write_all(fd, bytes.data(), bytes.size());
}

bool read_u32(int fd, std::uint32_t& value, int wake = -1) {
    std::array<unsigned char, 4> bytes;
    if (!read_exactly(fd, bytes.data(), bytes.size(), wake)) return false;
    value = from_little_endian(bytes);
    return true;
}

bool peer_is_this_user(int connection) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    // A connection from another user is closed unread.
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace

std::optional<InstanceLock> InstanceLock::try_acquire(const fs::path& file) {
    // O_CREAT without O_EXCL reuses a file left by an ended holder; the flock, not the file's
    // presence, marks the holder.
    Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw system_failure("open " + file.string());
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; EINTR retries.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::nullopt;
        if (errno != EINTR) throw system_failure("flock " + file.string());
    }
    return InstanceLock(fd.release());
}

// The moved-from lock keeps -1, so its destructor closes nothing; closing the descriptor is what
// lets go of the flock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

HandOverEndpoint::HandOverEndpoint(fs::path socket, Receiver receiver)
    : path_(std::move(socket)), receiver_(std::move(receiver)) {
    const auto address = socket_address(path_);
    if (!address) throw std::system_error(ENAMETOOLONG, std::generic_category(), "socket path " + path_.string());
    Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listening.get() < 0) throw system_failure("socket");
    // Whoever held the lock before has ended: its socket is left over.
    ::unlink(path_.c_str());
    if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        throw system_failure("bind " + path_.string());
    ::chmod(path_.c_str(), 0600);
    // Up to 8 senders can queue here while one connection is being served.
    if (::listen(listening.get(), 8) != 0) throw system_failure("listen " + path_.string());
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw system_failure("pipe");
    socket_ = listening.release();
    // The thread uses this, so the endpoint must stay where it is; copying is deleted, and so no
    // move is made for it either.
    thread_ = std::thread([this] { serve(); });
}

HandOverEndpoint::~HandOverEndpoint() {
    const char stop = 1;
    // The byte is never read, so the pipe stays readable, and every later wait, in serve or in a
    // half-read message, returns false.
    while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // The join comes before closing the socket and pipe, since the thread still polls them until
    // it ends.
    thread_.join();
    ::close(socket_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink(path_.c_str());
}

void HandOverEndpoint::serve() {
    // Ends when the wake pipe becomes readable, or when poll fails other than with EINTR.
    while (wait_readable(socket_, wake_[0])) {
        Descriptor connection(::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC));
        // A failed accept is skipped, and the loop waits again.
        if (connection.get() < 0) continue;
        if (peer_is_this_user(connection.get())) serve_connection(connection.get());
    }
}

void HandOverEndpoint::serve_connection(int connection) {
    HandOverMessage message;
    std::uint32_t length = 0;
    // Every read also watches the wake pipe, so a stop in mid-message ends it; any short, late or
    // stopped read drops the message unanswered.
    if (!read_u32(connection, message.tag, wake_[0]) || !read_u32(connection, length, wake_[0])) return;
    // A length above 16 MiB is refused before the buffer is sized, so no sender can make the
    // holder allocate that much.
    if (length > kMaxDataBytes) return;
    message.data.resize(length);
    if (!read_exactly(connection, message.data.data(), length, wake_[0])) return;
    // The receiver runs on the serving thread, one message at a time; other connections wait in
    // the backlog meanwhile.
    receiver_(message);
    // A failed answer changes nothing here: the message has already been handled.
    write_u32(connection, kHandled);
}

bool send_hand_over(const fs::path& socket, const HandOverMessage& message) {
    const auto address = socket_address(socket);
    if (!address) return false;
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) return false;
    // A refused connection, as when no holder listens, returns false at once.
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return false;
    std::uint32_t answer = 0;
    // The chain stops at the first failure. The answer is awaited with the 5-second time-out, so a
    // receiver that takes longer makes this return false even though the message is handled.
    return write_u32(connection.get(), message.tag) &&
           write_u32(connection.get(), static_cast<std::uint32_t>(message.data.size())) &&
           write_all(connection.get(), message.data.data(), message.data.size()) && read_u32(connection.get(), answer);
}

}  // namespace vardeko
