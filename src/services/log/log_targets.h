#pragma once
// Targets of the libraries whose records have levels of their own.

namespace vardeko {

// SQLite's error log, and anything of the SQL service logged below it ("sqlite::...").
inline constexpr const char* kSqlLogTarget = "sqlite";
// The HTTP library of the web view, as GLib's log domain names it.
inline constexpr const char* kHttpLogTarget = "libsoup";

}  // namespace vardeko
