/*
 * Tests the single-instance machinery: an exclusive lock file, and a hand-over socket endpoint
 * that passes each message to a receiver and only then answers. It also covers the service that
 * makes a second start hand its folder and arguments to the running instance and end. The running
 * instance is a TestHost, and second starts are real processes of the headless build. Queued focus
 * requests run only when the test turns the GLib loop.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "app/app_services.h"
#include "app/report_schema.h"
#include "platform/single_instance.h"
#include "services/log/log_service.h"
#include "services/single_instance/hand_over.h"
#include "support/child_process.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::TestHost;
using testing::write_file;

// What an endpoint got, safe to look at from the test's thread.
struct Received {
    std::mutex lock;
    std::vector<HandOverMessage> messages;

    // The receiver may be called from a thread other than the test's, so it appends under the
    // lock.
    HandOverEndpoint::Receiver receiver() {
        return [this](const HandOverMessage& m) {
            std::lock_guard guard(lock);
            messages.push_back(m);
        };
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return messages.size();
    }
};

TEST(InstanceLock, OnlyOneHolderAtATime) {
    TempDir run;
    auto first = InstanceLock::try_acquire(run / "id-sim");
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::try_acquire(run / "id-sim"));
    first.reset();
    EXPECT_TRUE(InstanceLock::try_acquire(run / "id-sim"));
}

TEST(HandOverEndpoint, AnswersEveryMessageAfterItsReceiverReturned) {
    TempDir run;
    Received received;
    {
        HandOverEndpoint endpoint(run / "id-siw", received.receiver());
        // An empty message and one of 300,000 bytes travel like a short one, and the tag comes
        // through unchanged.
        const HandOverMessage messages[] = {{1542, "/w|prog|a\0"}, {7, ""}, {1542, std::string(300'000, 'x')}};
        for (const auto& m : messages) EXPECT_TRUE(send_hand_over(run / "id-siw", m));
        // No wait is needed here: send_hand_over returns only after the receiver has run.
        ASSERT_EQ(received.count(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(received.messages[i].tag, messages[i].tag);
            EXPECT_EQ(received.messages[i].data, messages[i].data);
        }
    }
    // Ending the endpoint removes its socket file, so a later send fails.
    EXPECT_FALSE(fs::exists(run / "id-siw"));
    EXPECT_FALSE(send_hand_over(run / "id-siw", {1542, "x"}));
}

TEST(HandOverEndpoint, TakesOverTheSocketAnEndedHolderLeftBehind) {
    TempDir run;
    {
        // A socket bound by a process that ended without removing it.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (run / "id-siw").c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    // A socket path with no listener refuses the send.
    EXPECT_FALSE(send_hand_over(run / "id-siw", {1542, "x"}));
    Received received;
    // The new endpoint binds over the stale file instead of failing.
    HandOverEndpoint endpoint(run / "id-siw", received.receiver());
    EXPECT_TRUE(send_hand_over(run / "id-siw", {1542, "x"}));
    EXPECT_EQ(received.count(), 1u);
}

TEST(HandOverEndpoint, IgnoresProcessesOfOtherUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to start a process of another user";
    TempDir run;
    // The folder and the socket are opened to everyone so the other user can reach the socket; any
    // refusal must then come from the endpoint.
    fs::permissions(run.path(), fs::perms::all);
    Received received;
    HandOverEndpoint endpoint(run / "id-siw", received.receiver());
    fs::permissions(run / "id-siw", fs::perms::all);
    const HandOverMessage message{1542, "|prog\0"};
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 2 means the switch to the other user failed; 1 means the send was answered.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(send_hand_over(run / "id-siw", message) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Exit 0 means send_hand_over returned false for the other user.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's hand-over was answered";
    EXPECT_EQ(received.count(), 0u);
}

// The program's own services, as the running instance has them.
void register_program(AppBuilder& b) { register_app_services(b, report_database_migrations()); }

// A queued focus request runs when the event loop next turns; here the test turns it.
void run_pending_loop_work() {
    // Runs every ready source of the default context without blocking, until none is left.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(SingleInstanceService, ASecondStartHandsOverAndEndsBeforeTheLogAndAnyExitWork) {
    TestHost running(register_program);
    const fs::path logs = running.folders().app_log.value();
    // Over the size limit: a start that set its log up would move the file aside.
    write_file(logs / "vardeko.log", std::string(1'000'001, 'x'));

    // One start has no arguments; the other has arguments holding bars and one that is a bar
    // alone.
    const std::vector<std::string> starts[] = {{}, {"a|b", "|", "c"}};
    int focused = 0;
    for (const auto& arguments : starts) {
        const auto second = testing::run_program(VARDEKO_HEADLESS_PATH, arguments);
        // Turns the loop so the focus request queued by the hand-over runs before it is counted.
        run_pending_loop_work();
        EXPECT_EQ(second.exit_code, 0) << second.err;
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(running.windows().focus_requests(), ++focused);
    }
    // An untouched log and a single file in the folder show that the second start never set up
    // logging.
    EXPECT_EQ(fs::file_size(logs / "vardeko.log"), 1'000'001u);
    EXPECT_EQ(std::distance(fs::directory_iterator(logs), fs::directory_iterator()), 1);
    // The window state is written by exit work, which the second start must not do.
    EXPECT_FALSE(fs::exists(running.folders().app_config.value() / ".window-state.json"));
}

TEST(SingleInstanceService, AHandOverWithoutAWindowIsAnsweredAndLogged) {
    TestHost running(register_program);
    // The page is not listening for close requests: the window closes at once.
    ASSERT_TRUE(running.windows().request_close("main"));
    ASSERT_TRUE(running.windows().labels().empty());
    const auto second = testing::run_program(VARDEKO_HEADLESS_PATH);
    run_pending_loop_work();
    EXPECT_EQ(second.exit_code, 0) << second.err;
    // With no window there is nothing to focus, so the log warning is the only trace.
    EXPECT_EQ(running.windows().focus_requests(), 0);
    // The log is flushed first so the warning is on disk when it is read.
    flush_host_log(running.host());
    const std::string log = read_file(running.folders().app_log.value() / "vardeko.log");
    EXPECT_NE(log.find("][WARN][vardeko::single_instance] Sorry, no window found.\n"), std::string::npos) << log;
    EXPECT_EQ(running.ok("app|name"), "vardeko");
}

TEST(SingleInstanceService, RunsAsAnOrdinaryInstanceWhenTheHolderDoesNotAnswer) {
    std::optional<InstanceLock> held;
    // The callback gets the folders before the program's services take the lock, so the test holds
    // the lock first.
    TestHost test(register_program, [&](const KnownFolders& f) {
        held = InstanceLock::try_acquire(f.runtime.value() / "com.tobrel.vardeko-sim");
    });
    ASSERT_TRUE(held);
    const fs::path run = test.folders().runtime.value();
    // The host still set up its log, and since it does not hold the lock, it bound no socket.
    EXPECT_TRUE(fs::exists(test.folders().app_log.value() / "vardeko.log"));
    EXPECT_FALSE(fs::exists(run / "com.tobrel.vardeko-siw"));
}

TEST(SingleInstanceService, LetsGoOfLockAndSocketAtExit) {
    TestHost test(register_program);
    const fs::path run = test.folders().runtime.value();
    EXPECT_FALSE(InstanceLock::try_acquire(run / "com.tobrel.vardeko-sim"));
    EXPECT_TRUE(fs::exists(run / "com.tobrel.vardeko-siw"));
    test.exit();
    EXPECT_TRUE(InstanceLock::try_acquire(run / "com.tobrel.vardeko-sim"));
    EXPECT_FALSE(fs::exists(run / "com.tobrel.vardeko-siw"));
}

}  // namespace
}  // namespace vardeko
