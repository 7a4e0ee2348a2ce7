#pragma once
// A fixed set of threads that run service tasks in the order they were posted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vardeko {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A task posted before the threads have ended runs, also one posted while the pool stops (by a
    // task that is running, say); later, the task is dropped at once, and a reply it holds fails.
    void post(std::function<void()> task);
    // Runs every task posted so far, then ends the threads.
    void stop();

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    bool stopped_ = false;  // the threads have ended: nothing takes tasks any more
    std::vector<std::thread> threads_;
};

}  // namespace vardeko
