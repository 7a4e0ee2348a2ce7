/*
 * Checks how a close request for the main window is handled. While the page listens for
 * kCloseRequestedEvent on that window, every request is delivered as an event and the window stays
 * open. Without a listener for it, the window closes at once. The second half runs the headless
 * executable as a child process in a temporary home. It writes one JSON request per line to its
 * input and parses each output line as JSON. From that output it checks the close flow, dialog
 * scripting, the exit status, and that every request read gets an answer.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "services/shell_services.h"
#include "services/window_state/window_state_service.h"
#include "shell/page_events.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TestHost;

// The handler id the page registers under. Only events addressed to it are counted as delivered
// close requests.
constexpr std::uint64_t kPageHandler = 9;

TestHost window_host() {
    return TestHost([](AppBuilder& b) {
        b.service<WindowStateService>();
        add_shell_services(b);
    });
}

Json listen_for_close_requests(TestHost& test) {
    return test.ok("event|listen", {{"event", kCloseRequestedEvent},
                                    {"target", {{"kind", "Window"}, {"label", "main"}}},
                                    {"handler", kPageHandler}});
}

// The window counts as open while the host still has any window label.
bool window_open(TestHost& test) { return !test.host().windows().labels().empty(); }

std::size_t close_requests_delivered(const TestHost& test) {
    std::size_t count = 0;
    for (const auto& e : test.events())
        if (e.handler == kPageHandler && e.event.at("event") == kCloseRequestedEvent) ++count;
    return count;
}

TEST(CloseRequest, WhileThePageListensEveryCloseRequestGoesToThePage) {
    TestHost test = window_host();
    const Json registration = listen_for_close_requests(test);

    test.host().windows().request_close("main");  // the title-bar button
    test.ok("window|close");                      // the page's own close, still registered
    test.host().windows().request_close("main");
    EXPECT_TRUE(window_open(test));
    // Three requests, from the title bar and from the page, all reach the page, and none of them
    // closes the window.
    EXPECT_EQ(close_requests_delivered(test), 3u);

    // The page's handler ends its registration, then closes.
    test.ok("event|unlisten", {{"event", kCloseRequestedEvent}, {"eventId", registration}});
    test.ok("window|close");
    EXPECT_FALSE(window_open(test));
    // After unlisten, the close acts directly and sends no further event, so the count stays at 3.
    EXPECT_EQ(close_requests_delivered(test), 3u);
}

TEST(CloseRequest, WithoutARegistrationTheWindowClosesAtOnceAndItsGeometryIsWrittenAtExit) {
    TestHost test = window_host();
    test.host().windows().request_close("main");
    EXPECT_FALSE(window_open(test));
    EXPECT_EQ(close_requests_delivered(test), 0u);

    test.exit();
    const auto states =
        parse_window_states(testing::read_file(*test.folders().app_config / kWindowStateFile));
    ASSERT_TRUE(states.has_value());
    // Closing at once still lets the exit write the main window's geometry, which parses back with
    // width 800.
    EXPECT_EQ(states->at("main").width, 800u);
}

TEST(CloseRequest, ListenerOfAnotherEventDoesNotHoldTheWindow) {
    TestHost test = window_host();
    // A listener for a different event does not turn closes into events.
    test.ok("event|listen", {{"event", "log://log"}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
    test.ok("window|close");
    EXPECT_FALSE(window_open(test));
}

// The headless host as the page's tests drive it: one line in, answers and events out.
struct HeadlessRun {
    std::vector<Json> lines;
    // exit_status stays -1 when talking to the process failed.
    int exit_status = -1;
};

HeadlessRun run_headless(const std::filesystem::path& home, const std::vector<Json>& input) {
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    // HOME and the XDG folders all point into the temporary home, so the child's config, data and
    // runtime files land there.
    g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (home / ".config").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (home / ".local/share").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", home.c_str(), TRUE);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawn(launcher, &error, VARDEKO_HEADLESS_PATH, nullptr);
    g_object_unref(launcher);
    if (process == nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        // A spawn failure gives an empty run: no lines and exit status -1.
        return {};
    }
    std::string text;
    // All requests are sent at once. Communicate then closes the child's input, which is how the
    // child sees the input end.
    for (const auto& line : input) text += line.dump() + "\n";
    gchar* output = nullptr;
    HeadlessRun run;
    // Communicate writes the input, reads the output to its end and waits for the child, so the
    // exit status is ready afterwards.
    if (g_subprocess_communicate_utf8(process, text.c_str(), nullptr, &output, nullptr, &error)) {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) run.lines.push_back(Json::parse(line));
        run.exit_status = g_subprocess_get_exit_status(process);
    } else {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    // output stays null when communicate fails, and g_free accepts null.
    g_free(output);
    g_object_unref(process);
    return run;
}

// Lines are sorted by their top-level key: answers carry "id", events "event", and the others
// "dialog" or "closed".
std::vector<Json> lines_with(const HeadlessRun& run, const char* key) {
    std::vector<Json> found;
    for (const auto& line : run.lines)
        if (line.contains(key)) found.push_back(line);
    return found;
}

TEST(HeadlessHost, ClosesThroughThePagesCloseHandlingAndExitsAfterTheExitWork) {
    testing::TempDir home;
    const std::string picked = (home / "picked").string();
    const Json listen = {{"event", kCloseRequestedEvent},
                         {"target", {{"kind", "Window"}, {"label", "main"}}},
                         {"handler", kPageHandler}};
    // The first registration gets id 1. userClose and the first window|close each become events.
    // The script answers the folder picker ahead of time, and the unlisten lets the second
    // window|close actually close. app|name comes after that.
    const HeadlessRun run = run_headless(home.path(), {
        {{"id", 1}, {"name", "event|listen"}, {"args", listen}},
        {{"userClose", "main"}},
        {{"id", 2}, {"name", "window|close"}},
        {{"script", {{"pickFolder", picked}}}},
        {{"id", 3}, {"name", "dialog|open"}, {"args", {{"options", {{"directory", true}, {"recursive", true}}}}}},
        {{"id", 4}, {"name", "event|unlisten"}, {"args", {{"event", kCloseRequestedEvent}, {"eventId", 1}}}},
        {{"id", 5}, {"name", "window|close"}},
        {{"id", 6}, {"name", "app|name"}},
    });
    EXPECT_EQ(run.exit_status, 0);

    std::map<int, Json> answers;
    for (const auto& line : lines_with(run, "id")) answers[line.at("id").get<int>()] = line;
    ASSERT_EQ(answers[1].value("ok", Json()), 1) << "the unlisten line assumes the first registration id";
    EXPECT_EQ(answers[3].value("ok", Json()), picked);
    EXPECT_TRUE(answers[5].contains("ok"));
    EXPECT_FALSE(answers.count(6)) << "requests after the window has gone are not served";

    const auto events = lines_with(run, "event");
    // Two events, from userClose and the first window|close. The close after the unlisten sends
    // none.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) EXPECT_EQ(e.at("event").at("event"), kCloseRequestedEvent);
    const auto dialogs = lines_with(run, "dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].at("dialog").at("dialog"), "pickFolder");
    const auto closed = lines_with(run, "closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].at("closed"), "main");

    // The exit work wrote the window-state file under the child's config folder before the process
    // ended with status 0.
    EXPECT_TRUE(std::filesystem::exists(home / ".config/com.tobrel.vardeko" / kWindowStateFile));
}

TEST(HeadlessHost, AnswersEveryRequestReadBeforeItsInputEnds) {
    testing::TempDir home;
    std::vector<Json> input;
    // Enough worker tasks that many still wait when the input ends; then the store's thread and the
    // SQL service's open, which answer on threads of their own.
    const auto language = std::filesystem::path(VARDEKO_HEADLESS_PATH).parent_path() / "lang" / "r.json";
    // 3000 fs|exists requests. Whether the file exists does not matter, only that each one is
    // answered.
    for (int id = 1; id <= 3000; ++id)
        input.push_back({{"id", id}, {"name", "fs|exists"}, {"args", {{"path", language.string()}}}});
    input.push_back({{"id", 3001}, {"name", "store|load"}, {"args", {{"path", "vardeko.dat"}}}});
    input.push_back({{"id", 3002}, {"name", "sql|load"}, {"args", {{"db", "sqlite:vardeko.db"}}}});
    const HeadlessRun run = run_headless(home.path(), input);
    EXPECT_EQ(run.exit_status, 0);

    std::set<int> answered;
    for (const auto& line : lines_with(run, "id")) {
        EXPECT_FALSE(line.contains("error")) << line;
        answered.insert(line.at("id").get<int>());
    }
    // Every one of the 3002 ids got an answer, and none was an error.
    EXPECT_EQ(answered.size(), input.size());
}

}  // namespace
}  // namespace vardeko
