#pragma once
// Which records the log writes: a level per target, decided before anything is formatted.

#include <map>
#include <string>
#include <string_view>

#include "shell/logging.h"

namespace vardeko {

class TargetLevels {
public:
    explicit TargetLevels(LogLevel general) : general_(general) {}

    TargetLevels& set(std::string target, LogLevel level);
    // The level of the whole target, else of its longest "::"-prefix that has one, else the general level.
    LogLevel level_for(std::string_view target) const;
    bool passes(LogLevel level, std::string_view target) const { return level >= level_for(target); }

private:
    LogLevel general_;
    std::map<std::string, LogLevel, std::less<>> levels_;
};

// The program's table:
//   target     level   whose records
//   (general)  Info    the host's services, the page ("webview::..."), GTK, WebKit and GLib
//   "sqlite"   Warn    SQLite's own error log and the SQL service ("sqlite::..." below it)
//   "libsoup"  Warn    the HTTP library beneath the web view
TargetLevels program_log_levels();

}  // namespace vardeko
