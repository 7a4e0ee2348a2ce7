// A default handler for web, mail and telephone addresses in a test's home, in place of the browser:
// every address the desktop hands it is written to a file, one a line.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { TempHome } from "./harness";

const schemes = ["http", "https", "mailto", "tel"];

export interface RecordingBrowser {
  /** The addresses handed to the handler so far, in the order it wrote them. */
  opened(): string[];
}

export function installRecordingBrowser(home: TempHome): RecordingBrowser {
  const record = join(home.path, "opened-addresses");
  const handler = join(home.path, "record-address.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(handler, 0o755);
  const applications = join(home.env.XDG_DATA_HOME!, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "recording-browser.desktop"),
    "[Desktop Entry]\nType=Application\nName=Recording browser\n" +
      `Exec=${handler} %u\nMimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}\n`,
  );
  mkdirSync(home.env.XDG_CONFIG_HOME!, { recursive: true });
  writeFileSync(
    join(home.env.XDG_CONFIG_HOME!, "mimeapps.list"),
    `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=recording-browser.desktop\n`).join("")}`,
  );
  return { opened: () => (existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : []) };
}
