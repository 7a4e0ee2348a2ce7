/*
 * Formats log lines and file names from a broken-down time, taken in local time where possible.
 */
#include "services/log/log_line.h"

#include <fmt/chrono.h>

namespace vardeko {

std::string_view level_text(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "ERROR";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Info: return "INFO";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Trace: return "TRACE";
    }
    // Reached only for a value outside the enum's five.
    return "INFO";
}

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    try {
        // fmt::localtime throws when the local conversion fails; the fallback keeps the same
        // instant, only in UTC.
        return fmt::localtime(now);
    } catch (const fmt::format_error&) {
        return fmt::gmtime(now);
    }
}

std::string format_log_line(const std::tm& time, LogLevel level, std::string_view target, std::string_view message) {
    return fmt::format("[{:%Y-%m-%d}][{:%H:%M:%S}][{}][{}] {}", time, time, level_text(level), target, message);
}

std::string moved_aside_name(std::string_view name, const std::tm& time) {
    // Seconds are the finest part, so two names made within one second are equal.
    return fmt::format("{}_{:%Y-%m-%d_%H-%M-%S}.log", name, time);
}

}  // namespace vardeko
