#include "shell/exit_watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace vardeko {

ExitWatchdog::ExitWatchdog(std::chrono::milliseconds within, int exit_code)
    : thread_([this, within, exit_code] {
          std::unique_lock guard(lock_);
          if (done_.wait_for(guard, within, [this] { return finished_; })) return;
          std::fprintf(stderr, "the exit work did not end within %lld ms: the process ends without it\n",
                       static_cast<long long>(within.count()));
          std::fflush(stderr);
          // Nothing else may run: the threads still at work hold what exit handlers would free.
          std::_Exit(exit_code);
      }) {}

ExitWatchdog::~ExitWatchdog() {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    done_.notify_one();
    thread_.join();
}

}  // namespace vardeko
