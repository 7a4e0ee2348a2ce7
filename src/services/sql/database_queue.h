#pragma once
// One open database: its file, its one connection, and the queue that runs its requests one at a
// time, in arrival order, on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "services/sql/sqlite_connection.h"
#include "shell/request.h"

namespace vardeko {

class DatabaseQueue {
public:
    using Job = std::function<Outcome(SqliteConnection&)>;
    using Clock = std::chrono::steady_clock;

    DatabaseQueue(std::filesystem::path file, std::unique_ptr<SqliteConnection> connection);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    // Queues a request; the queue's thread answers it.
    void post(Job job, Reply reply);
    // Runs every queued request, then closes the connection; later requests are refused.
    void finish();
    // Refuses every waiting request, lets the running one end, and closes the connection.
    void close();

private:
    struct Task {
        Job job;
        Reply reply;
        Clock::time_point arrived;
    };

    void stop(bool refuse_waiting);
    void run();
    void take_turn(Task& task);
    SqliteConnection& connection();

    const std::filesystem::path file_;
    std::unique_ptr<SqliteConnection> connection_;  // used by the queue's thread only
    Clock::time_point opened_;
    Clock::time_point last_used_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;

    std::mutex joining_;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace vardeko
