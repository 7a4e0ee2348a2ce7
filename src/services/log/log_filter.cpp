/*
 * Maps log targets to minimum levels, walking up the "::"-separated prefixes to the most specific
 * one that is set.
 */
#include "services/log/log_filter.h"

#include "services/log/log_targets.h"

namespace vardeko {

TargetLevels& TargetLevels::set(std::string target, LogLevel level) {
    levels_[std::move(target)] = level;
    return *this;
}

LogLevel TargetLevels::level_for(std::string_view target) const {
    for (;;) {
        if (auto it = levels_.find(target); it != levels_.end()) return it->second;
        // "sqlite::pool" has no entry and cuts to "sqlite", which gives Warn; "webview::main" cuts
        // to "webview", finds no "::" and gets the general level.
        const auto cut = target.rfind("::");
        if (cut == std::string_view::npos) return general_;
        target = target.substr(0, cut);
    }
}

TargetLevels program_log_levels() {
    return TargetLevels(LogLevel::Info).set(kSqlLogTarget, LogLevel::Warn).set(kHttpLogTarget, LogLevel::Warn);
}

}  // namespace vardeko
