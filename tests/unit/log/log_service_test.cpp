/*
 * Tests how records reach stdout, the page and the log file. A level per target prefix decides
 * which records pass, and each line is formatted with date, time, level and target. Lines are
 * written by the service after their callers go on, so the tests flush the host or wait before
 * reading the file, and they poll the host's events for the lines sent to the page. SQLite and
 * GLib messages are routed into the same log, but only if SQLite was not used earlier in the test
 * process. Other tests cover moving a grown file aside at start and a start that fails when the
 * log file cannot be made ready.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <sstream>
#include <thread>

#include "app/app_services.h"
#include "app/report_schema.h"
#include "services/log/library_logs.h"
#include "services/log/log_file.h"
#include "services/log/log_filter.h"
#include "services/log/log_line.h"
#include "services/log/log_service.h"
#include "services/shell_services.h"
#include "support/child_process.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::TestHost;
using testing::write_file;

// Only the log service and the shell's services are registered, so the log is all these hosts do.
void register_log(AppBuilder& b) {
    b.service<LogService>();
    add_shell_services(b);
}

// value() throws if the host has no log folder, which would end the test at once.
fs::path log_file_of(const TestHost& test) { return test.folders().app_log.value() / "vardeko.log"; }

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted, "vardeko.log" comes before "vardeko_…log" because '.' sorts before '_', and tests
    // that compare whole lists rely on that order.
    std::sort(names.begin(), names.end());
    return names;
}

// The "log://log" payloads the page got, once `count` of them have come (they come from worker tasks).
std::vector<Json> page_lines(const TestHost& test, std::size_t count) {
    // Waits at most about ten seconds (10000 sleeps of 1 ms); once at least count events have
    // come, every payload is returned, which may be more than count.
    for (int i = 0; i < 10000; ++i) {
        const auto events = test.events();
        if (events.size() >= count) {
            std::vector<Json> payloads;
            for (const auto& e : events) payloads.push_back(e.event.at("payload"));
            return payloads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the page got fewer than " << count << " log lines";
    return {};
}

void listen_to_log(TestHost& test) {
    // Subscribes the page to the log event from any target, so lines written after this are also
    // sent to it as events.
    test.ok("event|listen", {{"event", kLogEvent}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
}

// std::tm counts years from 1900 and months from 0: time_of(2025, 3, …) gives tm_year 125 and
// tm_mon 2; the other fields stay zero.
std::tm time_of(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(LogFilter, LongestListedPrefixOfTheTargetDecides) {
    struct Case {
        LogLevel level;
        const char* target;
        bool passes;
    };
    // A prefix matches whole parts of the target only: "sqlitex" and "app::sqlite" fall under no
    // "sqlite" entry, so Info passes for them while "sqlite::query" still needs Warn.
    const Case cases[] = {
        {LogLevel::Info, "webview::unknown", true},    {LogLevel::Debug, "webview::unknown", false},
        {LogLevel::Trace, "webview", false},           {LogLevel::Error, "vardeko::store", true},
        {LogLevel::Info, "sqlite", false},             {LogLevel::Warn, "sqlite", true},
        {LogLevel::Info, "sqlite::query", false},      {LogLevel::Warn, "sqlite::query", true},
        {LogLevel::Info, "sqlite::query::slow", false}, {LogLevel::Error, "sqlite::query::slow", true},
        {LogLevel::Info, "sqlitex", true},             {LogLevel::Info, "app::sqlite", true},
        {LogLevel::Info, "libsoup", false},            {LogLevel::Warn, "libsoup", true},
    };
    const TargetLevels levels = program_log_levels();
    for (const auto& c : cases)
        EXPECT_EQ(levels.passes(c.level, c.target), c.passes) << c.target << " " << int(c.level);

    // A level given for a longer prefix wins over a shorter one.
    TargetLevels nested(LogLevel::Info);
    nested.set("a", LogLevel::Error).set("a::b", LogLevel::Trace);
    // "a::b::c" matches both "a" and "a::b", and the longer one gives Trace; "a::x" matches only
    // "a", so Error.
    EXPECT_EQ(nested.level_for("a::b::c"), LogLevel::Trace);
    EXPECT_EQ(nested.level_for("a::x"), LogLevel::Error);
}

TEST(LogLine, BracketsDateTimeLevelAndTarget) {
    struct Case {
        std::tm time;
        LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {time_of(2025, 3, 3, 13, 5, 9), LogLevel::Info, "[2025-03-03][13:05:09][INFO][webview::unknown] abc"},
        {time_of(2024, 12, 31, 0, 0, 0), LogLevel::Error, "[2024-12-31][00:00:00][ERROR][webview::unknown] abc"},
        {time_of(2025, 1, 2, 23, 59, 59), LogLevel::Warn, "[2025-01-02][23:59:59][WARN][webview::unknown] abc"},
        {time_of(2025, 1, 2, 3, 4, 5), LogLevel::Debug, "[2025-01-02][03:04:05][DEBUG][webview::unknown] abc"},
        {time_of(2025, 1, 2, 3, 4, 5), LogLevel::Trace, "[2025-01-02][03:04:05][TRACE][webview::unknown] abc"},
    };
    // Each part stands in brackets, the level in capitals, and the message follows after one
    // space.
    for (const auto& c : cases) EXPECT_EQ(format_log_line(c.time, c.level, "webview::unknown", "abc"), c.line);
    // The moved-aside name is the base name, an underscore, then date and time joined by dashes,
    // with ".log".
    EXPECT_EQ(moved_aside_name("vardeko", time_of(2025, 3, 3, 13, 5, 9)), "vardeko_2025-03-03_13-05-09.log");
}

// The page gives its level as a number; in these tests 1 and 2 are dropped for webview::unknown
// and 3 is written as INFO.
void page_writes(TestHost& test, int level, const std::string& message) {
    test.ok("log|write", {{"level", level}, {"message", message}, {"location", "webview::unknown"}});
}

TEST(LogService, WritesPassingRecordsToStdoutThePageAndTheFile) {
    TestHost test(register_log);
    listen_to_log(test);
    ::testing::internal::CaptureStdout();
    // Of these six records, the page's debug and trace lines and the Info for sqlite::query do not
    // pass; only three reach the outputs.
    page_writes(test, 2, "debug line");
    page_writes(test, 1, "trace line");
    log_at(LogLevel::Info, "sqlite::query", "query info");
    page_writes(test, 3, "abc");
    log_at(LogLevel::Warn, "sqlite::query", "query warning");
    log_at(LogLevel::Error, "vardeko::store", "first\nsecond");
    // Without this flush the file and stdout could still lack lines that were already taken.
    flush_host_log(test.host());
    const std::string out = ::testing::internal::GetCapturedStdout();

    const std::string file = read_file(log_file_of(test));
    // Stdout and the file get the very same bytes, the newline inside "first\nsecond" included.
    EXPECT_EQ(out, file);
    const std::regex lines(
        R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[webview::unknown\] abc\n)"
        R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[WARN\]\[sqlite::query\] query warning\n)"
        R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[ERROR\]\[vardeko::store\] first\nsecond\n)");
    EXPECT_TRUE(std::regex_match(file, lines)) << file;

    // Each line reaches the page whole, without its line end; the order among them may vary, so they
    // are put back in order by their levels, which rise in the order they were written.
    std::map<int, std::string> by_level;
    for (const auto& payload : page_lines(test, 3)) by_level[payload.at("level")] = payload.at("message");
    ASSERT_EQ(by_level.size(), 3u);
    std::string joined;
    for (const auto& [level, message] : by_level) joined += message + "\n";
    EXPECT_EQ(joined, file);
    // Exactly three events: the records the filter dropped were not sent to the page either.
    EXPECT_EQ(test.events().size(), 3u);
}

// Lines are written after their callers have gone on: none may be lost when the program ends.
TEST(LogService, WritesEveryTakenLineBeforeItEnds) {
    TempDir kept;  // the log folder, which outlives the test host's home
    const fs::path file = kept / "vardeko.log";
    constexpr int kLines = 2000;
    {
        TestHost test(register_log, [&](const KnownFolders& folders) {
            fs::create_directories(folders.app_log->parent_path());
            // The host's log folder is a link into kept, so the file can still be read after the
            // host is gone at the end of the block.
            fs::create_directory_symlink(kept.path(), *folders.app_log);
        });
        ::testing::internal::CaptureStdout();
        // No flush follows; only the host's end can write these 2000 lines before the file is
        // read.
        for (int i = 0; i < kLines; ++i) log_at(LogLevel::Info, "vardeko::test", "line {}", i);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += fmt::format("] line {}\n", i);
    std::string written;
    std::istringstream lines(read_file(file));
    for (std::string line; std::getline(lines, line);) written += line.substr(line.find("] line ")) + "\n";
    EXPECT_EQ(written, expected);
    EXPECT_EQ(out, read_file(file));
}

// Without a flush: lines that came while the writer gathered the ones after an earlier line still go
// out by themselves.
TEST(LogService, WritesGatheredLinesWithoutBeingAsked) {
    TestHost test(register_log);
    // Waits at most about ten seconds (1000 sleeps of 10 ms) until the file has count newlines.
    const auto wait_for_lines = [&](std::size_t count) {
        std::string file;
        for (int i = 0; i < 1000; ++i) {
            file = read_file(log_file_of(test));
            if (static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) >= count) return file;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "fewer than " << count << " lines were written: " << file;
        return file;
    };
    ::testing::internal::CaptureStdout();
    log_at(LogLevel::Info, "vardeko::test", "first");
    wait_for_lines(1);
    log_at(LogLevel::Info, "vardeko::test", "second");
    log_at(LogLevel::Info, "vardeko::test", "third");
    // "second" and "third" are taken after "first" was written, and no flush is called: the writer
    // must go on to them by itself for this wait to end.
    const std::string file = wait_for_lines(3);
    ::testing::internal::GetCapturedStdout();
    // Strips the date, time, level and target: "[date][time][INFO][vardeko::test] first" becomes
    // "first".
    const std::string messages = std::regex_replace(file, std::regex(R"((\[[-:\d]+\]){2}\[INFO\]\[vardeko::test\] )"), "");
    EXPECT_EQ(messages, "first\nsecond\nthird\n") << file;
}

TEST(LogService, RoutesTheLibrariesLogsThroughTheTable) {
    TestHost test(register_log);
    // Routing is set up only once per process, and the skip message ties a false result to SQLite
    // having been used earlier in this process.
    if (!route_library_logs()) GTEST_SKIP() << "SQLite was used earlier in this test process";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // The misspelled keyword makes SQLite report a syntax error (code 1) through its log, which
    // becomes the WARN sqlite line below.
    EXPECT_NE(sqlite3_prepare_v2(db, "SELEC 1", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Per the expected file below, libsoup's message is dropped and its warning kept, and Gtk's
    // message is written as INFO while its debug is dropped.
    g_log("libsoup", G_LOG_LEVEL_MESSAGE, "soup message");
    g_log("libsoup", G_LOG_LEVEL_WARNING, "soup warning");
    g_log("Gtk", G_LOG_LEVEL_MESSAGE, "gtk message");
    g_log("Gtk", G_LOG_LEVEL_DEBUG, "gtk debug");

    flush_host_log(test.host());
    const std::string file = read_file(log_file_of(test));
    const std::regex lines(
        R"((\[[-:\d]+\]){2}\[WARN\]\[sqlite\] \(code: 1\) near "SELEC": syntax error in "SELEC 1"\n)"
        R"((\[[-:\d]+\]){2}\[WARN\]\[libsoup\] soup warning\n)"
        R"((\[[-:\d]+\]){2}\[INFO\]\[Gtk\] gtk message\n)");
    EXPECT_TRUE(std::regex_match(file, lines)) << file;
}

// The sqlite lines of the log file, without their date and time.
std::vector<std::string> sqlite_lines(TestHost& test) {
    flush_host_log(test.host());
    std::vector<std::string> lines;
    std::istringstream file(read_file(log_file_of(test)));
    for (std::string line; std::getline(file, line);) {
        // Drops only the two leading date and time groups, keeping the level and target.
        if (line.find("][sqlite] ") != std::string::npos) lines.push_back(std::regex_replace(line, std::regex(R"(^(\[[-:\d]+\]){2})"), ""));
    }
    return lines;
}

// Every connection to the report database reads its schema, whose fixed index text SQLite warns
// about; the program leaves exactly that warning out, and SQLite's others reach the log as it words them.
TEST(LogService, LeavesOutOnlyTheReportSchemasKnownWarning) {
    TestHost test([](AppBuilder& b) { register_app_services(b, report_database_migrations()); });
    if (!route_library_logs()) GTEST_SKIP() << "SQLite was used earlier in this test process";
    const auto sql = [&](const std::string& operation, const std::string& query = "") {
        Json args = {{"db", kReportDatabaseUrl}};
        // load and close need only the database; a select adds its query and an empty list of
        // values.
        if (!query.empty()) args.update({{"query", query}, {"values", Json::array()}});
        return test.call("sql|" + operation, args);
    };
    ::testing::internal::CaptureStdout();
    sql("load");
    // A double-quoted name that is no column is taken by SQLite as a string, which it warns about
    // with code 28.
    sql("select", R"(SELECT "report_ids" FROM report_file)");
    sql("select", "SELECT * FROM report_files");
    sql("close");
    sql("load");
    sql("select", "SELECT count(*) FROM report_file");
    // Two connections read the schema before this, yet only the two query warnings appear: the
    // schema's own warning was left out each time.
    EXPECT_EQ(sqlite_lines(test), (std::vector<std::string>{
                                          R"([WARN][sqlite] (code: 28) double-quoted string literal: "report_ids")",
                                          R"([WARN][sqlite] (code: 1) no such table: report_files in "SELECT * FROM report_files")",
                                  }));

    // What is left out: SQLite's warning as the next connection reads the schema.
    leave_out_sqlite_messages({});
    sql("close");
    sql("load");
    sql("select", "SELECT count(*) FROM report_file");
    const auto lines = sqlite_lines(test);
    ::testing::internal::GetCapturedStdout();
    ASSERT_GT(lines.size(), 2u);
    // The first two lines are those from before; the third is the warning raised as the schema is
    // read again.
    EXPECT_EQ(lines[2], R"([WARN][sqlite] (code: 28) double-quoted string literal: "report_id")");
}

TEST(LogService, MovesAGrownFileAsideAtStart) {
    struct Case {
        std::size_t size;
        bool moved;
    };
    // The two sizes sit on each side of the limit: 1,000,001 bytes is moved aside and 1,000,000
    // stays in place.
    for (const Case c : {Case{1'000'001, true}, Case{1'000'000, false}}) {
        const std::string old(c.size, 'x');
        TestHost test(register_log, [&](const KnownFolders& f) { write_file(f.app_log.value() / "vardeko.log", old); });
        const fs::path folder = test.folders().app_log.value();
        const auto names = names_in(folder);
        if (c.moved) {
            // Sorted, the moved file comes second, after "vardeko.log".
            ASSERT_EQ(names.size(), 2u);
            EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(vardeko_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.log)")))
                << names[1];
            EXPECT_EQ(read_file(folder / names[1]), old);
            // After the move the start opens a new, empty file under the plain name.
            EXPECT_EQ(read_file(folder / "vardeko.log"), "");
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"vardeko.log"});
            EXPECT_EQ(fs::file_size(folder / "vardeko.log"), c.size);
        }
    }
}

TEST(LogFile, TwoStartsInOneSecondKeepBothOldFiles) {
    TempDir folder;
    const std::tm now = time_of(2025, 3, 3, 13, 5, 9);
    for (const char fill : {'a', 'b'}) {
        // One byte over kLogFileLimit, so each start moves the file aside, both times under the
        // same name built from now.
        write_file(folder / "vardeko.log", std::string(kLogFileLimit + 1, fill));
        open_log_file(folder.path(), "vardeko", now);
    }
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"vardeko.log", "vardeko_2025-03-03_13-05-09.log",
                                                                 "vardeko_2025-03-03_13-05-09.log.bak"}));
    // The older moved file ('a') gets ".bak", and the newer one ('b') takes the plain moved-aside
    // name.
    EXPECT_EQ(read_file(folder / "vardeko_2025-03-03_13-05-09.log.bak"), std::string(kLogFileLimit + 1, 'a'));
    EXPECT_EQ(read_file(folder / "vardeko_2025-03-03_13-05-09.log"), std::string(kLogFileLimit + 1, 'b'));
}

TEST(LogService, StopsTheStartWhenTheFileCannotBeMadeReady) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& logs)> spoil;
        const char* message_start;
    };
    // A file where the folder should be stops the folder's creation; a folder where the file
    // should be stops its opening.
    const Case cases[] = {
        {"folder is a file", [](const fs::path& logs) { write_file(logs, "x"); }, "failed to create the log folder "},
        {"file is a folder", [](const fs::path& logs) { fs::create_directories(logs / "vardeko.log"); },
         "failed to open the log file "},
    };
    for (const auto& c : cases) {
        try {
            TestHost test(register_log, [&](const KnownFolders& f) { c.spoil(f.app_log.value()); });
            // Reached only if the host's set-up did not throw.
            ADD_FAILURE() << c.name << ": the set-up went on";
        } catch (const SetupError& error) {
            // rfind with position 0 returns 0 only if the message starts with message_start.
            EXPECT_EQ(std::string(error.what()).rfind(c.message_start, 0), 0u) << c.name << ": " << error.what();
        }
    }
}

TEST(LogService, AFailedSetUpEndsTheProgramWithCode101) {
    // This host is used only for its folders; the program run next finds a file where its log
    // folder should be.
    TestHost home([](AppBuilder&) {});
    write_file(home.folders().app_log.value(), "not a folder");
    const auto child = testing::run_program(VARDEKO_HEADLESS_PATH);
    // The failed set-up ends the program with 101 and its message on stderr, and nothing reaches
    // stdout.
    EXPECT_EQ(child.exit_code, 101);
    EXPECT_EQ(child.err.rfind("error while running the application: failed to create the log folder ", 0), 0u)
        << child.err;
    EXPECT_EQ(child.out, "");
}

}  // namespace
}  // namespace vardeko
