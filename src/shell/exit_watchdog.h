#pragma once
// Bounds the work between the last window going and the process ending. That work waits for what
// the services still have under way, and a request that never returns (a read on a mount that
// stopped answering) would keep a program the user closed running for ever. What the exit work
// writes is replaced atomically and the database recovers an unfinished close, so ending the
// process at the bound loses nothing that was written before it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vardeko {

inline constexpr std::chrono::seconds kExitWorkWithin{3};

class ExitWatchdog {
public:
    // From now on, the process ends with `exit_code` unless this object is gone within `within`.
    ExitWatchdog(std::chrono::milliseconds within, int exit_code);
    ~ExitWatchdog();
    ExitWatchdog(const ExitWatchdog&) = delete;
    ExitWatchdog& operator=(const ExitWatchdog&) = delete;

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace vardeko
