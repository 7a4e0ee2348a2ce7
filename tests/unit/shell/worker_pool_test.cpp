#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "shell/worker_pool.h"

namespace vardeko {
namespace {

// Tasks posted one at a time, each awaited, find the workers waiting; tasks posted in bursts from
// several threads find them busy. Either way every task runs, and a stop runs what is queued.
TEST(WorkerPool, RunsEveryTaskWhetherItsWorkersWaitOrAreBusy) {
    WorkerPool pool(4);
    for (int i = 0; i < 500; ++i) {
        std::promise<void> ran;
        pool.post([&ran] { ran.set_value(); });
        ran.get_future().get();
    }

    std::atomic<int> runs = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) pool.post([&runs] { ++runs; });
        });
    for (auto& poster : posters) poster.join();
    pool.stop();
    EXPECT_EQ(runs, 8000);
}

}  // namespace
}  // namespace vardeko
