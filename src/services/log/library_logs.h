#pragma once
// Brings the log output of the libraries the host uses into the host's own log.

namespace vardeko {

// SQLite's error log (target "sqlite") and GLib's log, which GTK, WebKit and libsoup write to
// (target: the log domain). Done once per process. SQLite takes its part only before its first use:
// false when it was in use already.
bool route_library_logs();

}  // namespace vardeko
