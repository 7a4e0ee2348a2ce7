/*
 * Keeps one process-wide sink and filter behind one reader-writer lock. Installs take it
 * exclusively, while checks and writes share it, so a record never meets a hook half replaced.
 * With no filter, Info and above pass; with no sink, records go to standard error as "[target]
 * message", without their level.
 */
#include "shell/logging.h"

#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace vardeko {

namespace {

std::shared_mutex& hooks_lock() {
    static std::shared_mutex lock;
    return lock;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
LogFilter& filter() {
    static LogFilter f;
    return f;
}

}  // namespace

void install_log_sink(LogSink s) {
    std::unique_lock guard(hooks_lock());
    sink() = std::move(s);
}

void install_log_filter(LogFilter f) {
    std::unique_lock guard(hooks_lock());
    filter() = std::move(f);
}

bool log_enabled(LogLevel level, std::string_view target) {
    std::shared_lock guard(hooks_lock());
    // With no filter, a Debug record is dropped and a Warn record passes.
    return filter() ? filter()(level, target) : level >= LogLevel::Info;
}

void write_log(LogLevel level, std::string_view target, std::string message) {
    // The shared lock is held while the sink runs, so a sink must not call install_log_sink or
    // install_log_filter, which would wait on the lock it is inside.
    std::shared_lock guard(hooks_lock());
    LogRecord record{level, std::string(target), std::move(message)};
    if (sink()) {
        sink()(record);
    } else {
        std::fprintf(stderr, "[%s] %s\n", record.target.c_str(), record.message.c_str());
    }
}

}  // namespace vardeko
