// Log lines that carry text from report files: file and archive entry names, load failures and
// parser messages. Whoever sends a report chooses that text, and a line feed in it would write what
// looks like another line of the log, so its control characters are written escaped.
import { Log } from "./log";

// The C0 and C1 controls, and the two line separators of Unicode.
const CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;
const NAMED: Record<string, string> = { "\n": "\\n", "\r": "\\r", "\t": "\\t" };

export function escapeControls(text: string): string {
  return text.replace(CONTROL, (control) => NAMED[control] ?? `\\u${control.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

/** `Log.i` and `Log.w` of lines whose text came with a report file. */
export const EscapedLog = {
  i: (message: string) => Log.i(escapeControls(message)),
  w: (message: string) => Log.w(escapeControls(message)),
};
