/*
 * These tests check DelayedTasks, which keeps one pending task per key with a due time. put
 * replaces a key's task, cancel removes it, next_due gives the earliest due time or nothing, and
 * take_due hands back the tasks due by a given time for the caller to run. Every time is built
 * from one Clock::now(), so the boundaries are exact.
 */
#include <gtest/gtest.h>

#include "services/store/delayed_tasks.h"

namespace vardeko {
namespace {

using namespace std::chrono_literals;
using Clock = DelayedTasks::Clock;

// Runs the tasks due at `at` and tells how many there were.
int run_due(DelayedTasks& tasks, Clock::time_point at) {
    // take_due removes what it returns, so a later call no longer finds these tasks.
    auto due = tasks.take_due(at);
    for (auto& task : due) task();
    return static_cast<int>(due.size());
}

TEST(DelayedTasks, AChangeWithinTheDelayRestartsIt) {
    const auto t0 = Clock::now();
    DelayedTasks tasks;
    int writes = 0;
    tasks.put(1, t0 + 100ms, [&] { ++writes; });
    tasks.put(1, t0 + 50ms + 100ms, [&] { ++writes; });  // the second change, 50 ms later

    // The first task's time has passed, but the second put replaced it, so nothing runs until 150
    // ms.
    EXPECT_EQ(run_due(tasks, t0 + 100ms), 0);
    EXPECT_EQ(run_due(tasks, t0 + 149ms), 0);
    EXPECT_EQ(tasks.next_due(), t0 + 150ms);
    EXPECT_EQ(run_due(tasks, t0 + 150ms), 1);
    EXPECT_EQ(run_due(tasks, t0 + 10s), 0);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(tasks.next_due());
}

TEST(DelayedTasks, ACancelledTaskNeverRuns) {
    const auto t0 = Clock::now();
    DelayedTasks tasks;
    tasks.put(1, t0 + 100ms, [] { FAIL() << "cancelled task ran"; });
    EXPECT_TRUE(tasks.cancel(1));
    EXPECT_FALSE(tasks.cancel(1));
    EXPECT_EQ(run_due(tasks, t0 + 10s), 0);
}

TEST(DelayedTasks, KeysWaitApartAndRunEarliestFirst) {
    const auto t0 = Clock::now();
    DelayedTasks tasks;
    std::string order;
    tasks.put(1, t0 + 30ms, [&] { order += '1'; });
    tasks.put(2, t0 + 10ms, [&] { order += '2'; });
    tasks.put(3, t0 + 20ms, [&] { order += '3'; });
    EXPECT_TRUE(tasks.cancel(3));
    EXPECT_EQ(tasks.next_due(), t0 + 10ms);
    // At 30 ms keys 2 and 1 are due and run earliest first, while the cancelled key 3 never runs.
    EXPECT_EQ(run_due(tasks, t0 + 30ms), 2);
    EXPECT_EQ(order, "21");
}

}  // namespace
}  // namespace vardeko
