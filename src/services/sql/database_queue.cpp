#include "services/sql/database_queue.h"

#include <optional>

namespace vardeko {

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(30);
constexpr auto kIdleLimit = std::chrono::minutes(10);
constexpr auto kAgeLimit = std::chrono::minutes(30);

constexpr const char* kClosedText = "attempted to acquire a connection on a closed pool";
constexpr const char* kTimedOutText = "pool timed out while waiting for an open connection";

}  // namespace

DatabaseQueue::DatabaseQueue(std::filesystem::path file, std::unique_ptr<SqliteConnection> connection)
    : file_(std::move(file)),
      connection_(std::move(connection)),
      opened_(Clock::now()),
      last_used_(opened_),
      thread_([this] { run(); }) {}

DatabaseQueue::~DatabaseQueue() { finish(); }

void DatabaseQueue::post(Job job, Reply reply) {
    {
        std::lock_guard guard(lock_);
        if (!stopping_) {
            tasks_.push_back({std::move(job), std::move(reply), Clock::now()});
            wake_.notify_one();
            return;
        }
    }
    reply.fail(kClosedText);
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
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) break;
            task.emplace(std::move(tasks_.front()));
            tasks_.pop_front();
        }
        take_turn(*task);
    }
    // Closing folds the write-ahead log into the file; an open transaction is lost.
    connection_.reset();
}

void DatabaseQueue::take_turn(Task& task) {
    if (Clock::now() - task.arrived > kWaitLimit) {
        task.reply.fail(kTimedOutText);
        return;
    }
    try {
        task.reply.finish(task.job(connection()));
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
        connection_ = std::make_unique<SqliteConnection>(file_);
        opened_ = now;
    }
    return *connection_;
}

}  // namespace vardeko
