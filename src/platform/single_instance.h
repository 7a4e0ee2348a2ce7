#pragma once
// The single-instance primitives of this desktop: a lock file that one process holds at a time, and a
// Unix domain socket through which a later process hands its start over to the holder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vardeko {

// Held with flock; the system lets go of it when the process ends, however it ends.
class InstanceLock {
public:
    // The lock when no other process holds it, nothing when one does; std::system_error when the
    // file cannot be opened.
    static std::optional<InstanceLock> try_acquire(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// One hand-over: a tag that tells what it is, and its data.
struct HandOverMessage {
    std::uint32_t tag = 0;
    std::string data;
};

// The lock holder's end. On the socket a message is its tag and the byte length of its data (each
// 32 bits, little-endian), then the data; the answer is the 32-bit value 1.
class HandOverEndpoint {
public:
    using Receiver = std::function<void(const HandOverMessage&)>;

    // Binds the socket, replacing one that an ended holder left behind, and serves it on a thread of
    // its own. Only processes of this user are heard; each message is answered once the receiver has
    // returned. std::system_error when the socket cannot be made.
    HandOverEndpoint(std::filesystem::path socket, Receiver receiver);
    // Stops serving and removes the socket.
    ~HandOverEndpoint();
    HandOverEndpoint(const HandOverEndpoint&) = delete;
    HandOverEndpoint& operator=(const HandOverEndpoint&) = delete;

private:
    void serve();
    void serve_connection(int connection);

    std::filesystem::path path_;
    Receiver receiver_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};  // written to when serving must stop
    std::thread thread_;
};

// Sends the message and waits for the answer; false when no endpoint takes and answers it.
bool send_hand_over(const std::filesystem::path& socket, const HandOverMessage& message);

}  // namespace vardeko
