#pragma once
// The host's end of one page's request channel: the socket, written by whichever thread finishes
// an answer, and the one-shot answer of each request that arrived on it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <sys/uio.h>

#include "shell/request.h"
#include "web_extension/channel_frames.h"

namespace vardeko {

class ChannelConnection {
public:
    // Takes the socket.
    explicit ChannelConnection(int fd);
    ~ChannelConnection();
    ChannelConnection(const ChannelConnection&) = delete;
    ChannelConnection& operator=(const ChannelConnection&) = delete;

    // From any thread. An answer the page could not take (gone, hung) ends the connection.
    void answer(std::uint32_t id, const Outcome& outcome);
    // A host event for a page callback, as the frame format describes it.
    void event(std::string_view message);
    // Ends the connection for both sides; answers still on their way are dropped.
    void shut();

private:
    void answer_rows(std::uint32_t id, const RowTable& rows);
    // The frame's parts, written one after the other without joining them first.
    void send(std::vector<iovec> parts);

    const int fd_;
    std::mutex write_lock_;
    std::atomic<bool> closed_ = false;
};

// Answers a request exactly once: a reply dropped without an answer fails the request, so no
// Promise in the page waits for ever.
class PendingAnswer {
public:
    PendingAnswer(std::shared_ptr<ChannelConnection> connection, std::uint32_t id)
        : connection_(std::move(connection)), id_(id) {}
    ~PendingAnswer();
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void finish(const Outcome& outcome);

private:
    std::shared_ptr<ChannelConnection> connection_;
    std::uint32_t id_;
    bool answered_ = false;
};

}  // namespace vardeko
