#include "services/sql/database_queue.h"

#include <optional>

namespace vardeko {

namespace {

constexpr auto kIdleLimit = std::chrono::minutes(10);
constexpr auto kAgeLimit = std::chrono::minutes(30);

constexpr const char* kClosedText = "attempted to acquire a connection on a closed pool";
constexpr const char* kTimedOutText = "pool timed out while waiting for an open connection";

}  // namespace

DatabaseQueue::DatabaseQueue(Connect connect, std::unique_ptr<SqliteConnection> connection,
                             Clock::duration request_bound)
    : connect_(std::move(connect)),
      request_bound_(request_bound),
      connection_(std::move(connection)),
      opened_(Clock::now()),
      last_used_(opened_),
      thread_([this] { run(); }) {}

DatabaseQueue::~DatabaseQueue() { finish(); }

void DatabaseQueue::post(Job job, Reply reply) {
    enqueue({std::move(job), std::move(reply), Clock::now()}, std::unique_lock(lock_));
}

void DatabaseQueue::run_or_post(Job job, Reply reply) {
    std::unique_lock guard(lock_);
    Task task{std::move(job), std::move(reply), Clock::now()};
    if (stopping_ || turn_taken_ || !tasks_.empty()) return enqueue(std::move(task), std::move(guard));
    turn_taken_ = true;
    guard.unlock();
    // Given back however the turn ends (a reply that cannot be sent throws), or the queue's thread
    // would wait for it for ever.
    struct TurnBack {
        DatabaseQueue& queue;
        ~TurnBack() { queue.end_turn(); }
    } turn_back{*this};
    take_turn(task);
}

void DatabaseQueue::end_turn() {
    std::unique_lock guard(lock_);
    turn_taken_ = false;
    const bool awaited = stopping_ || !tasks_.empty();
    guard.unlock();
    // What came during a turn on a caller's thread waits for the queue's thread, which waits for
    // the turn.
    if (awaited) wake_.notify_one();
}

void DatabaseQueue::enqueue(Task task, std::unique_lock<std::mutex> guard) {
    if (stopping_) {
        guard.unlock();
        task.reply.fail(kClosedText);
        return;
    }
    tasks_.push_back(std::move(task));
    guard.unlock();
    // Woken after the lock is given up, the queue's thread does not wake only to wait for it.
    wake_.notify_one();
}

void DatabaseQueue::finish() { stop(false); }

void DatabaseQueue::close() { stop(true); }

void DatabaseQueue::stop(bool refuse_waiting) {
    std::deque<Task> refused;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        if (refuse_waiting) refused.swap(tasks_);
    }
    wake_.notify_one();
    for (auto& task : refused) task.reply.fail(kClosedText);
    std::lock_guard guard(joining_);
    if (thread_.joinable()) thread_.join();
}

void DatabaseQueue::run() {
    for (;;) {
        std::optional<Task> task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return !turn_taken_ && (stopping_ || !tasks_.empty()); });
            if (tasks_.empty()) break;
            task.emplace(std::move(tasks_.front()));
            tasks_.pop_front();
            turn_taken_ = true;
        }
        take_turn(*task);
        end_turn();
    }
    // Closing folds the write-ahead log into the file; an open transaction is lost.
    connection_.reset();
}

void DatabaseQueue::take_turn(Task& task) {
    if (Clock::now() - task.arrived > request_bound_) {
        task.reply.fail(kTimedOutText);
        return;
    }
    try {
        SqliteConnection& bounded = connection();
        bounded.bound_page_request(task.arrived, request_bound_);
        task.reply.finish(task.job(bounded));
    } catch (const std::exception& failure) {
        task.reply.fail(failure.what());
    }
    last_used_ = Clock::now();
}

SqliteConnection& DatabaseQueue::connection() {
    const auto now = Clock::now();
    // A transaction lives on its connection, so an open one keeps the connection whatever its age.
    if (connection_ && !connection_->in_transaction() &&
        (now - last_used_ >= kIdleLimit || now - opened_ >= kAgeLimit || !connection_->answers()))
        connection_.reset();
    if (!connection_) {
        connection_ = connect_();
        opened_ = now;
    }
    return *connection_;
}

}  // namespace vardeko
