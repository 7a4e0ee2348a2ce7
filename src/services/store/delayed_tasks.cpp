/*
 * Keeps at most one task per key, with its due time, in a map ordered by key. put replaces both
 * the task and the time. take_due hands over the tasks whose time has come, and next_due gives the
 * time a waiting thread should wake at.
 */
#include "services/store/delayed_tasks.h"

#include <algorithm>

namespace vardeko {

void DelayedTasks::put(std::uint64_t key, Clock::time_point due, Task task) {
    waiting_.insert_or_assign(key, Waiting{due, std::move(task)});
}

bool DelayedTasks::cancel(std::uint64_t key) { return waiting_.erase(key) > 0; }

std::vector<DelayedTasks::Task> DelayedTasks::take_due(Clock::time_point now) {
    std::vector<Waiting> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.due <= now) {
            due.push_back(std::move(it->second));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    // Due tasks are gathered in key order. The stable sort then orders them by due time and leaves
    // tasks with equal times in key order.
    std::stable_sort(due.begin(), due.end(), [](const Waiting& a, const Waiting& b) { return a.due < b.due; });
    std::vector<Task> tasks;
    for (auto& w : due) tasks.push_back(std::move(w.task));
    return tasks;
}

std::optional<DelayedTasks::Clock::time_point> DelayedTasks::next_due() const {
    std::optional<Clock::time_point> next;
    for (const auto& [key, w] : waiting_)
        if (!next || w.due < *next) next = w.due;
    return next;
}

}  // namespace vardeko
