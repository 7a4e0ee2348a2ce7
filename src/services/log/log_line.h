#pragma once
// The text of a log line and the time stamps in it.

#include <ctime>
#include <string>
#include <string_view>

#include "shell/logging.h"

namespace vardeko {

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_text(LogLevel level);
// Local time, or UTC when the local offset cannot be determined.
std::tm local_time_now();
// "[yyyy-mm-dd][hh:mm:ss][LEVEL][target] message"; the message is taken as it is, line feeds included.
std::string format_log_line(const std::tm& time, LogLevel level, std::string_view target, std::string_view message);
// "<name>_yyyy-mm-dd_hh-mm-ss.log": where a grown log file is moved at start.
std::string moved_aside_name(std::string_view name, const std::tm& time);

}  // namespace vardeko
