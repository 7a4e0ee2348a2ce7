#include "shell/worker_pool.h"

namespace vardeko {

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_) worker->thread = std::thread([this, &self = *worker] { run(self); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        for (Worker* worker : idle_) worker->woken = true;
        idle_.clear();
    }
    for (auto& worker : workers_) worker->wake.notify_one();
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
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
    Worker* woken = nullptr;
    {
        std::lock_guard guard(lock_);
        if (stopped_) return;  // `task` goes with this call
        tasks_.push_back(std::move(task));
        // With none waiting, every worker is busy and looks for tasks before it waits again.
        if (idle_.empty()) return;
        woken = idle_.back();
        idle_.pop_back();
        woken->woken = true;
    }
    woken->wake.notify_one();
}

void WorkerPool::run(Worker& self) {
    std::unique_lock guard(lock_);
    for (;;) {
        while (!stopping_ && tasks_.empty()) {
            idle_.push_back(&self);
            self.wake.wait(guard, [&self] { return self.woken; });
            self.woken = false;
        }
        if (tasks_.empty()) return;  // stopping, and every posted task has run
        {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            guard.unlock();
            task();
        }
        guard.lock();
    }
}

}  // namespace vardeko
