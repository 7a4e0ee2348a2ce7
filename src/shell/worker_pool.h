#pragma once
// A fixed set of threads that run service tasks in the order they were posted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
    struct Worker {
        std::condition_variable wake;
        bool woken = false;  // taken off the idle list by post() or stop()
        std::thread thread;
    };

    void run(Worker& self);

    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    // Waiting workers, the one that waited least last. A task wakes that one: requests that follow
    // one another then go to one thread whose processor is still awake, where waking the longest
    // idle thread costs a processor's wake-up for each.
    std::vector<Worker*> idle_;
    bool stopping_ = false;
    bool stopped_ = false;  // the threads have ended: nothing takes tasks any more
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace vardeko
