/*
 * Hands SQLite's error log and GLib's structured log to the host's log_at. SQLite messages are
 * first checked against a replaceable list of known ones, kept under a mutex because SQLite logs
 * from any thread. The level comes from SQLite's primary result code or from GLib's level flags.
 * Routing happens once, through a function-local static, so later calls only report whether SQLite
 * accepted the hook.
 */
#include "services/log/library_logs.h"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>

#include "services/log/log_targets.h"
#include "shell/logging.h"

namespace vardeko {

namespace {

// SQLite writes its log from whichever thread meets the trouble.
std::mutex left_out_lock;
std::vector<SqliteMessage> left_out;

bool is_left_out(int code, std::string_view message) {
    std::lock_guard guard(left_out_lock);
    return std::ranges::any_of(left_out, [&](const SqliteMessage& m) { return m.code == code && m.text == message; });
}

void sqlite_log(void*, int code, const char* message) {
    if (is_left_out(code, message)) return;
    // Notices (a recovered journal and the like) are news, not trouble.
    const int primary = code & 0xff;
    const LogLevel level = primary == SQLITE_NOTICE ? LogLevel::Info : LogLevel::Warn;
    log_at(level, kSqlLogTarget, "(code: {}) {}", code, message);
}

LogLevel glib_level(GLogLevelFlags flags) {
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return LogLevel::Error;
    if (flags & G_LOG_LEVEL_WARNING) return LogLevel::Warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return LogLevel::Info;
    return LogLevel::Debug;
}

std::string_view field_text(const GLogField& field) {
    const auto* text = static_cast<const char*>(field.value);
    // A negative length marks a nul-terminated value; otherwise the length bounds it.
    return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput glib_log(GLogLevelFlags flags, const GLogField* fields, gsize n_fields, gpointer) {
    std::string_view domain = "glib", message;
    for (gsize i = 0; i < n_fields; ++i) {
        const std::string_view key = fields[i].key;
        if (key == "GLIB_DOMAIN") domain = field_text(fields[i]);
        if (key == "MESSAGE") message = field_text(fields[i]);
    }
    log_at(glib_level(flags), domain, "{}", message);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

bool route_library_logs() {
    static const bool sqlite_routed = [] {
        // Set inside the one-time initializer, so GLib's writer is installed once, even when
        // SQLite refuses its hook.
        g_log_set_writer_func(glib_log, nullptr, nullptr);
        if (sqlite3_config(SQLITE_CONFIG_LOG, sqlite_log, nullptr) == SQLITE_OK) return true;
        log_at(LogLevel::Warn, kSqlLogTarget, "SQLite was in use before its error log could be routed");
        return false;
    }();
    return sqlite_routed;
}

void leave_out_sqlite_messages(std::vector<SqliteMessage> messages) {
    std::lock_guard guard(left_out_lock);
    left_out = std::move(messages);
}

}  // namespace vardeko
