#pragma once
// One open database: its one connection, and the queue that runs its requests one at a time, in
// arrival order, on a thread of its own or, when it is idle, on the caller's. A request is bounded
// from its arrival: one that waits past the bound fails before it runs, and the page's statement
// of one that runs past it is interrupted.

#include <chrono>
#include <condition_variable>
#include <deque>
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
    using Clock = SqliteConnection::Clock;
    // Opens a new connection to the database with its settings, in place of one that went stale.
    using Connect = std::function<std::unique_ptr<SqliteConnection>()>;

    static constexpr Clock::duration kRequestBound = std::chrono::seconds(30);

    DatabaseQueue(Connect connect, std::unique_ptr<SqliteConnection> connection,
                  Clock::duration request_bound = kRequestBound);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    // Queues a request; the queue's thread answers it.
    void post(Job job, Reply reply);
    // Runs a request on the calling thread when none is running or waiting, which spares waking the
    // queue's thread; otherwise queues it as `post` does.
    void run_or_post(Job job, Reply reply);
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

    // Called with `guard` held on `lock_`, which it gives up.
    void enqueue(Task task, std::unique_lock<std::mutex> guard);
    // Gives the turn back, on whichever thread had it.
    void end_turn();
    void stop(bool refuse_waiting);
    void run();
    void take_turn(Task& task);
    SqliteConnection& connection();

    const Connect connect_;
    const Clock::duration request_bound_;
    std::unique_ptr<SqliteConnection> connection_;  // used by the thread that has the turn only
    Clock::time_point opened_;
    Clock::time_point last_used_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool turn_taken_ = false;  // a request is running, on the queue's thread or a caller's
    bool stopping_ = false;

    std::mutex joining_;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace vardeko
