#include <gtest/gtest.h>

#include <mutex>

#include "services/page_log/page_log.h"
#include "shell/logging.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TestHost;

// The page's write alone, under the request name it has in the program.
class PageLogService final : public Service {
public:
    PageLogService() : Service("log") { on("write", handle_page_log_write); }
};

// Takes the host's records for the length of a test; records below `lowest` are filtered out.
class CapturedLog {
public:
    explicit CapturedLog(LogLevel lowest = LogLevel::Trace) {
        install_log_filter([lowest](LogLevel level, std::string_view) { return level >= lowest; });
        install_log_sink([this](const LogRecord& record) {
            std::lock_guard guard(lock_);
            records_.push_back(record);
        });
    }
    ~CapturedLog() {
        install_log_sink(nullptr);
        install_log_filter(nullptr);
    }
    std::vector<LogRecord> records() const {
        std::lock_guard guard(lock_);
        return records_;
    }

private:
    mutable std::mutex lock_;
    std::vector<LogRecord> records_;
};

TestHost page_log_host() {
    return TestHost([](AppBuilder& b) { b.service<PageLogService>(); });
}

TEST(PageLog, WriteBecomesOneHostRecordAtItsLevel) {
    TestHost test = page_log_host();
    CapturedLog log;
    for (int level = 1; level <= 5; ++level)
        EXPECT_EQ(test.ok("log|write", {{"level", level}, {"message", "abc"}, {"location", "webview::unknown"}}),
                  nullptr);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 5u);
    for (int level = 1; level <= 5; ++level) {
        const auto& r = records[level - 1];
        EXPECT_EQ(r.level, static_cast<LogLevel>(level));
        EXPECT_EQ(r.target, "webview::unknown");
        EXPECT_EQ(r.message, "abc");
    }
}

TEST(PageLog, TargetIsWebviewWithoutALocation) {
    TestHost test = page_log_host();
    CapturedLog log;
    test.ok("log|write", {{"level", 4}, {"message", "{not a format}"}});
    test.ok("log|write", {{"level", 4}, {"message", "x"}, {"location", nullptr}});
    const auto records = log.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target, "webview");
    EXPECT_EQ(records[0].message, "{not a format}");
    EXPECT_EQ(records[1].target, "webview");
}

TEST(PageLog, LevelOutsideOneToFiveIsRefusedAndNothingIsLogged) {
    TestHost test = page_log_host();
    CapturedLog log;
    struct Case {
        Json level;
        const char* error;
    };
    const Case cases[] = {
        {0, "unknown log level 0"},          {6, "unknown log level 6"},
        {-1, "unknown log level -1"},        {3.5, "unknown log level 3.5"},
        {"3", "unknown log level \"3\""},    {nullptr, "unknown log level null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test.error("log|write", {{"level", c.level}, {"message", "m"}}), c.error) << c.level;
    EXPECT_EQ(test.error("log|write", {{"message", "m"}}), "unknown log level null");
    EXPECT_EQ(test.error("log|write", {{"level", 3}, {"message", 7}}), "the log message must be a text");
    EXPECT_TRUE(log.records().empty());
}

TEST(PageLog, FilteredWriteIsAnsweredButNotWritten) {
    TestHost test = page_log_host();
    CapturedLog log(LogLevel::Info);
    EXPECT_EQ(test.ok("log|write", {{"level", 1}, {"message", "trace"}}), nullptr);
    test.ok("log|write", {{"level", 3}, {"message", "info"}});
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "info");
}

}  // namespace
}  // namespace vardeko
