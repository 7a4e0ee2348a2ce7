// The page's log lines go to the host's log; the host adds time, level and source.
import { HostLog, type LogLevel } from "../host";

// The web view's stack lines never yield a source location.
const LOCATION = "webview::unknown";

const at = (level: LogLevel) => (message: string) => HostLog.write(level, message, LOCATION);

/** Each member resolves once the host has taken the line, and fails with the host's text. */
export const Log = {
  e: at(5),
  w: at(4),
  i: at(3),
  d: at(2),
  t: at(1),
};
