// The bound on the exit work, in a process of its own: the bound ends that process.
#include "shell/exit_watchdog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vardeko {
namespace {

using namespace std::chrono_literals;

// The child's exit status, or -1 when it did not end by itself within a generous ceiling.
template <typename Body>
int exit_status_of(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::_Exit(0);
    }
    for (auto waited = 0ms; waited < 30s; waited += 10ms) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

TEST(ExitWatchdog, EndsAProcessWhoseExitWorkHangs) {
    EXPECT_EQ(exit_status_of([] {
                  const ExitWatchdog watchdog(50ms, 7);
                  for (;;) ::pause();  // as a worker's read on a mount that stopped answering
              }),
              7);
}

TEST(ExitWatchdog, LeavesAnExitThatEndedInTimeAlone) {
    EXPECT_EQ(exit_status_of([] {
                  { const ExitWatchdog watchdog(50ms, 7); }
                  std::this_thread::sleep_for(200ms);
              }),
              0);
}

}  // namespace
}  // namespace vardeko
