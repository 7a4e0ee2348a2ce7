#pragma once
// Brings the log output of the libraries the host uses into the host's own log.

#include <string>
#include <vector>

namespace vardeko {

// One message of SQLite's error log: its result code and its exact text.
struct SqliteMessage {
    int code;
    std::string text;
};

// SQLite's error log (target "sqlite") and GLib's log, which GTK, WebKit and libsoup write to
// (target: the log domain). Done once per process. SQLite takes its part only before its first use:
// false when it was in use already.
bool route_library_logs();

// From now on leaves exactly these messages of SQLite's out of the log, in place of any given
// before: messages known to be harmless, which would otherwise greet every user who opens the log.
void leave_out_sqlite_messages(std::vector<SqliteMessage> messages);

}  // namespace vardeko
