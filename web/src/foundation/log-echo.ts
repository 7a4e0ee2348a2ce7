// Echoes the host's log lines into the web view's console.
import type { LogRecord } from "../host";

// Terminal escape sequences (colours and the like) as the host's log lines may carry them.
const ESCAPE_SEQUENCE = /[\u001b\u009b][[()#;?]*(?:[0-9]{1,4}(?:;[0-9]{0,4})*)?[0-9A-ORZcf-nqry=><]/g;

const WRITERS: Record<number, (message: string) => void> = {
  1: (message) => console.log(message),
  2: (message) => console.debug(message),
  3: (message) => console.info(message),
  4: (message) => console.warn(message),
  5: (message) => console.error(message),
};

export function stripEscapeSequences(message: string): string {
  return message.replace(ESCAPE_SEQUENCE, "");
}

/** Throws for a level outside 1 to 5; that line is not echoed. */
export function echoLogRecord(record: LogRecord): void {
  const write = WRITERS[record.level];
  if (!write) throw new Error(`unknown log level ${record.level}`);
  write(stripEscapeSequences(record.message));
}
