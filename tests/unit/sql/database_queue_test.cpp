#include "services/sql/database_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/answer_bound.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TempDir;

std::shared_ptr<DatabaseQueue> open_queue(const TempDir& folder) {
    const auto file = folder / "queue.db";
    SqliteConnection::create_file(file);
    return std::make_shared<DatabaseQueue>([file] { return std::make_unique<SqliteConnection>(file); },
                                           std::make_unique<SqliteConnection>(file));
}

// Holds a job at its start until the test lets it go on; the test can wait until it is held.
struct Gate {
    std::promise<void> reached, opened;
    std::shared_future<void> open = opened.get_future().share();

    void wait_reached() { reached.get_future().wait(); }
    void let_go() { opened.set_value(); }
};

// Where and in which order the jobs ran.
struct Journal {
    std::mutex lock;
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;

    DatabaseQueue::Job job(std::string name, Gate* gate = nullptr) {
        return [this, name = std::move(name), gate](SqliteConnection& connection) {
            if (gate != nullptr) {
                gate->reached.set_value();
                gate->open.wait();
            }
            {
                std::lock_guard guard(lock);
                ran.push_back(name);
                threads.push_back(std::this_thread::get_id());
            }
            return connection.select("SELECT 1 AS one", Json::array(), kMaxAnswerBytes);
        };
    }
};

Reply into(std::promise<Outcome>& answer) {
    return Reply([&answer](Outcome outcome) { answer.set_value(std::move(outcome)); });
}

class DatabaseQueueTest : public ::testing::Test {
protected:
    TempDir folder_;
    Journal journal_;  // before the queue, which may still run jobs as it goes
    std::shared_ptr<DatabaseQueue> queue_ = open_queue(folder_);
};

TEST_F(DatabaseQueueTest, AnIdleQueueRunsTheRequestOnTheCallersThread) {
    std::promise<Outcome> answer;
    queue_->run_or_post(journal_.job("here"), into(answer));
    auto answered = answer.get_future();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready);  // before the call returned
    EXPECT_EQ(json_of(answered.get()), Json::parse(R"([{"one": 1}])"));
    EXPECT_EQ(journal_.threads, std::vector{std::this_thread::get_id()});

    std::promise<Outcome> posted;
    queue_->post(journal_.job("queued"), into(posted));
    posted.get_future().wait();
    EXPECT_NE(journal_.threads.at(1), std::this_thread::get_id());
}

TEST_F(DatabaseQueueTest, ARequestBehindARunningOneWaitsForItOnTheQueuesThread) {
    Gate gate;
    std::promise<Outcome> first, second;
    queue_->post(journal_.job("first", &gate), into(first));
    gate.wait_reached();
    queue_->run_or_post(journal_.job("second"), into(second));
    gate.let_go();
    second.get_future().wait();
    EXPECT_EQ(journal_.ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(journal_.threads.at(1), std::this_thread::get_id());
}

TEST_F(DatabaseQueueTest, FinishingLetsATurnOnACallersThreadEndFirst) {
    Gate gate;
    std::promise<Outcome> held, behind;
    std::thread caller([&] { queue_->run_or_post(journal_.job("held", &gate), into(held)); });
    gate.wait_reached();
    queue_->post(journal_.job("behind"), into(behind));
    // It cannot have run: the turn is taken (a queue that ran it anyway shows here or in the order).
    auto behind_answer = behind.get_future();
    EXPECT_EQ(behind_answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    std::thread finisher([&] { queue_->finish(); });
    // Refused at once once the finish has begun; until then queued, to run before the close.
    std::deque<std::promise<Outcome>> probes;
    for (;;) {
        auto& probe = probes.emplace_back();
        queue_->post([](SqliteConnection&) -> Outcome { return Json(true); }, into(probe));
        auto answer = probe.get_future();
        if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            EXPECT_EQ(std::get<Failure>(answer.get()).message, "attempted to acquire a connection on a closed pool");
            break;
        }
        std::this_thread::yield();
    }
    gate.let_go();
    caller.join();
    finisher.join();
    EXPECT_EQ(json_of(held.get_future().get()), Json::parse(R"([{"one": 1}])"));
    EXPECT_EQ(json_of(behind_answer.get()), Json::parse(R"([{"one": 1}])"));
    EXPECT_EQ(journal_.ran, (std::vector<std::string>{"held", "behind"}));
}

}  // namespace
}  // namespace vardeko
