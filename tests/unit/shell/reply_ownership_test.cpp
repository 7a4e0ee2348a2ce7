/*
 * Tests that each request's reply ends exactly once. Copies of a Reply share one outcome, and a
 * reply dropped unanswered fails with kDroppedRequestText. The worker pool and the task thread
 * fail tasks posted after their stop at once, so those tasks are never left unanswered.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "services/store/task_thread.h"
#include "shell/request.h"
#include "shell/worker_pool.h"

namespace vardeko {
namespace {

// Every outcome a reply's sink was given, in order.
struct Outcomes {
    std::mutex lock;
    std::vector<Outcome> seen;

    // Each reply made here records into the same list under the lock, because sinks may be called
    // from worker threads.
    Reply reply() {
        return Reply([this](Outcome outcome) {
            std::lock_guard guard(lock);
            seen.push_back(std::move(outcome));
        });
    }
    std::vector<std::string> failures() {
        std::lock_guard guard(lock);
        std::vector<std::string> texts;
        for (const auto& o : seen)
            if (auto* f = std::get_if<Failure>(&o)) texts.push_back(f->message);
        return texts;
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return seen.size();
    }
};

TEST(Reply, EndsExactlyOnceWhetherAnsweredOrLeft) {
    Outcomes answered;
    {
        Reply reply = answered.reply();
        Reply copy = reply;
        reply.ok(1);
        // The copy's later failure is discarded: the first outcome wins.
        copy.fail("late");
    }
    EXPECT_EQ(answered.count(), 1u);
    EXPECT_TRUE(answered.failures().empty());

    Outcomes left;
    {
        Reply reply = left.reply();
        Reply copy = reply;
    }
    // Only the last copy to go ends the request, and it does so once.
    EXPECT_EQ(left.failures(), std::vector<std::string>{kDroppedRequestText});
}

TEST(WorkerPool, ATaskPostedAfterTheStopFailsItsRequestAtOnce) {
    WorkerPool pool(2);
    pool.stop();
    Outcomes outcomes;
    pool.post([reply = outcomes.reply()] { reply.ok(); });
    EXPECT_EQ(outcomes.failures(), std::vector<std::string>{kDroppedRequestText});
}

TEST(TaskThread, RunsWhatWasPostedBeforeItsStopAndFailsWhatCameAfter) {
    TaskThread thread;
    Outcomes before, after;
    thread.post([reply = before.reply()] { reply.ok(); });
    thread.stop();
    thread.post([reply = after.reply()] { reply.ok(); });
    thread.post_after(1, std::chrono::milliseconds(0), [reply = after.reply()] { reply.ok(); });
    // Checked right after stop: stop ran the task that was queued before it.
    EXPECT_EQ(before.count(), 1u);
    EXPECT_TRUE(before.failures().empty());
    EXPECT_EQ(after.failures(), (std::vector<std::string>{kDroppedRequestText, kDroppedRequestText}));
}

}  // namespace
}  // namespace vardeko
