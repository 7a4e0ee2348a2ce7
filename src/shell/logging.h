#pragma once
// The host's log records. Any thread may write; the log service decides where records go.

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vardeko {

enum class LogLevel { Trace = 1, Debug = 2, Info = 3, Warn = 4, Error = 5 };

struct LogRecord {
    LogLevel level;
    std::string target;   // the source of the record, "::"-separated
    std::string message;
};

// Receives every record; installed once by the log service. Without a sink records go to standard error.
using LogSink = std::function<void(const LogRecord&)>;
void install_log_sink(LogSink sink);
// Whether a record of this level and target would be written at all (checked before formatting).
using LogFilter = std::function<bool(LogLevel, std::string_view target)>;
void install_log_filter(LogFilter filter);

bool log_enabled(LogLevel level, std::string_view target);
void write_log(LogLevel level, std::string_view target, std::string message);

template <typename... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (log_enabled(level, target)) write_log(level, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vardeko
