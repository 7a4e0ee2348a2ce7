#pragma once
// A thread of a service's own: posted tasks run one at a time in the order they were posted, and
// delayed tasks when they fall due, in between.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "services/store/delayed_tasks.h"

namespace vardeko {

class TaskThread {
public:
    using Task = DelayedTasks::Task;

    TaskThread();
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Once the thread has ended, a task posted is dropped at once, and a reply it holds fails.
    void post(Task task);
    // Runs `task` after `delay`, in place of a task still waiting under the same key.
    void post_after(std::uint64_t key, std::chrono::milliseconds delay, Task task);
    // False when nothing waited under the key.
    bool cancel(std::uint64_t key);
    // Runs the tasks posted so far, drops the waiting ones and ends the thread.
    void stop();

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    DelayedTasks delayed_;
    bool stopping_ = false;
    bool stopped_ = false;  // the thread has ended: nothing takes tasks any more
    std::thread thread_;
};

}  // namespace vardeko
