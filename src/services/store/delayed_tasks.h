#pragma once
// Tasks that wait for a time, one per key: putting a task under a waiting key replaces it and restarts
// its wait. This is how a run of changes ends in one save after the last of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vardeko {

class DelayedTasks {
public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    void put(std::uint64_t key, Clock::time_point due, Task task);
    // False when nothing waited under the key.
    bool cancel(std::uint64_t key);
    // Removes and returns the tasks due at `now`, earliest first.
    std::vector<Task> take_due(Clock::time_point now);
    std::optional<Clock::time_point> next_due() const;

private:
    struct Waiting {
        Clock::time_point due;
        Task task;
    };
    std::map<std::uint64_t, Waiting> waiting_;
};

}  // namespace vardeko
