#pragma once
// Targets of the libraries whose records have levels of their own.

namespace vardeko {

// SQLite's error log; the SQL service logs below it ("sqlite::query").
inline constexpr const char* kSqlLogTarget = "sqlite";
// The HTTP library of the web view, as GLib's log domain names it.
inline constexpr const char* kHttpLogTarget = "libsoup";

}  // namespace vardeko
