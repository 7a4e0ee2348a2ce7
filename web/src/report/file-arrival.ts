// Whether a report file may still be on its way. Mail fetchers and unpack tools write attachments
// straight into the source folder, so an import run can meet a file half written; such a file is
// left for the next run instead of being given up as broken.
import type { FileStat } from "../host";

/** How long after its last change a file that reads as unfinished may still be being written. */
export const ARRIVAL_MS = 10_000;

/** A report file as the import read it: its status just before the read, and the page's clock after it. */
export interface FileReading {
  /** None when the status could not be taken; the file may have appeared only then. */
  stat?: FileStat;
  readAt: number;
}

/**
 * Changed less than `ARRIVAL_MS` before it was read. A change in the future counts as old, so that
 * a clock that is off cannot hold a file back for ever. The file's time keeps the fraction of a
 * millisecond that the page's clock drops, so whole milliseconds are compared.
 */
export function mayStillArrive({ stat, readAt }: FileReading): boolean {
  if (stat === undefined) return true;
  const age = readAt - Math.floor(stat.mtimeMs);
  return age >= 0 && age < ARRIVAL_MS;
}

/** Whether the file is as it was when it was read: same size, same modification time. */
export function unchangedSince({ stat }: FileReading, now: FileStat | undefined): boolean {
  return stat !== undefined && now !== undefined && stat.size === now.size && stat.mtimeMs === now.mtimeMs;
}
