#pragma once
// The host's log: every record that passes the level table becomes one line on standard output, in
// the page (event "log://log") and in "<package name>.log" in the log folder. The page writes its own
// records with `log|write`.
//
// A record is taken, stamped and put in line on the thread that emits it; a writer thread of the
// service's own writes the lines out in that order, so no caller (the page's request least of all)
// waits for the outputs. A line that comes after a quiet while is written at once; lines that follow
// it closely are gathered for a moment and written together, so that a burst (an import logs two
// lines a file) wakes the writer, the main loop and the page once for many lines instead of each
// time for one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "services/log/library_logs.h"
#include "services/log/log_file.h"
#include "shell/logging.h"
#include "shell/service.h"

namespace vardeko {

class Host;

inline constexpr const char* kLogEvent = "log://log";

// How long the writer gathers the lines that follow one it has just written.
inline constexpr std::chrono::milliseconds kLogGatherTime{20};

class LogService final : public Service {
public:
    // `known_sqlite_messages`: SQLite's messages that are known and harmless here, left out of the log.
    explicit LogService(std::vector<SqliteMessage> known_sqlite_messages = {});
    ~LogService() override;

    // Opens (or first moves aside) the log file and takes over the host's records and the libraries'
    // logs; a SetupError when the folder or the file cannot be made ready.
    void setup(Host& host) override;
    // The page is gone: lines still go to standard output and the file.
    void exit() override;

    // Returns once every line taken before the call is on standard output and in the file; the
    // writer does not wait out its gathering for it.
    void flush() const;

private:
    struct Line {
        std::string text;
        LogLevel level;
    };

    void take(const LogRecord& record);
    void write_lines();
    void write_out(std::deque<Line> lines);
    void send_to_page(std::deque<Line> lines);

    const std::vector<SqliteMessage> known_sqlite_messages_;
    Host* host_ = nullptr;
    FileHandle file_;
    std::atomic<bool> page_open_ = false;

    mutable std::mutex lock_;
    mutable std::condition_variable wake_;     // the writer: lines came, or the service ends
    mutable std::condition_variable written_;  // flush(): the writer got further
    std::deque<Line> lines_;
    std::uint64_t taken_ = 0;          // lines put in line so far
    std::uint64_t done_ = 0;           // lines written so far
    bool writer_waits_ = false;        // for a line, not gathering: the next line must wake it
    mutable bool hurry_ = false;       // a flush waits: no gathering until the lines are out
    bool stopping_ = false;
    std::thread writer_;
};

// Flushes the host's log service, when it has one (for tests that read the outputs).
void flush_host_log(const Host& host);

}  // namespace vardeko
