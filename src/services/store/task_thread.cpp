/*
 * Runs one worker thread fed from a deque of posted tasks and a DelayedTasks set, both guarded by
 * lock_ and signalled through wake_. Posted tasks run one at a time first. Due delayed tasks run
 * only when the deque is empty. stop ends the loop once the deque has drained.
 */
#include "services/store/task_thread.h"

namespace vardeko {

// thread_ is the last member, so the mutex, queues and flags already exist when run starts.
TaskThread::TaskThread() : thread_([this] { run(); }) {}

TaskThread::~TaskThread() { stop(); }

void TaskThread::post(Task task) {
    {
        std::lock_guard guard(lock_);
        if (stopped_) return;  // `task` goes with this call
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TaskThread::post_after(std::uint64_t key, std::chrono::milliseconds delay, Task task) {
    {
        std::lock_guard guard(lock_);
        if (stopped_) return;
        delayed_.put(key, DelayedTasks::Clock::now() + delay, std::move(task));
    }
    wake_.notify_one();
}

bool TaskThread::cancel(std::uint64_t key) {
    std::lock_guard guard(lock_);
    return delayed_.cancel(key);
}

void TaskThread::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    // Posted after the thread's last look: dropped here, outside the lock, since what a task holds
    // may answer its request when it goes.
    std::deque<Task> missed;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        missed.swap(tasks_);
    }
}

void TaskThread::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        std::vector<Task> ready;
        if (!tasks_.empty()) {
            ready.push_back(std::move(tasks_.front()));
            tasks_.pop_front();
        } else if (stopping_) {
            return;
        } else {
            ready = delayed_.take_due(DelayedTasks::Clock::now());
        }
        if (ready.empty()) {
            if (auto next = delayed_.next_due()) {
                wake_.wait_until(guard, *next);
            } else {
                wake_.wait(guard);
            }
            continue;
        }
        // Tasks run without the lock because they may call post, post_after or cancel, each of
        // which takes lock_.
        guard.unlock();
        for (auto& task : ready) task();
        guard.lock();
    }
}

}  // namespace vardeko
