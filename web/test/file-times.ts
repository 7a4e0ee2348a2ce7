// Modification times of report files. The import leaves a broken file that changed in the last
// seconds, as one still being written; a test's broken file that is to be given up is set back
// so that it has lain in its folder a while, as an interrupted download leaves it.
import { readdirSync, statSync, utimesSync } from "node:fs";
import { join } from "node:path";

export const HOUR_MS = 60 * 60 * 1000;

/** Sets the file's modification (and access) time `ms` before now; a negative `ms` lies ahead. */
export function setChangedAgo(path: string, ms: number): void {
  const time = new Date(Date.now() - ms);
  utimesSync(path, time, time);
}

/** Sets every plain file directly in the folder an hour back. */
export function restFiles(folder: string): void {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isFile()) setChangedAgo(path, HOUR_MS);
  }
}
