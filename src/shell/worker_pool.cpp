#include "shell/worker_pool.h"

namespace vardeko {

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    // Posted from another thread after the last worker had looked: dropped here, outside the lock,
    // since what a task holds may answer its request when it goes.
    std::deque<std::function<void()>> missed;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        missed.swap(tasks_);
    }
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        if (stopped_) return;  // `task` goes with this call
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, and every posted task has run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace vardeko
