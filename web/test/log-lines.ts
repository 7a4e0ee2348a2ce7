// For page logic tested without the host: takes the page's log lines and answers nothing else.
import type { LogRecord } from "../src/host";
import { setTransport, webViewTransport } from "../src/host/transport";

export interface LogLines {
  lines: LogRecord[];
  restore(): void;
}

export function recordLogLines(): LogLines {
  const lines: LogRecord[] = [];
  setTransport({
    async invoke(name, request) {
      if (name !== "log|write") throw `no host here for ${name}`;
      const { level, message } = request.args as LogRecord;
      lines.push({ level, message });
      return null;
    },
  });
  return { lines, restore: () => setTransport(webViewTransport) };
}
