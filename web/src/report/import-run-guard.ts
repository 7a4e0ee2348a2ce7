// At most one import run at a time. The statements of a report's transaction are separate requests that
// the host runs in order on its one connection, so two runs at once would interleave their
// transactions: one run's COMMIT would end the other's BEGIN, and reports would be lost.

let lastRun: Promise<unknown> = Promise.resolve();
let runs = 0;

/** Whether a run is under way, or waiting for the one before it. */
export function importRunActive(): boolean {
  return runs > 0;
}

/**
 * Starts `run` once every run handed in before it has ended, however that one ended, and gives its
 * outcome. A page mounted while an earlier page's run still goes on waits here, and lists the folders
 * only after that run has moved its files.
 */
export function exclusiveImportRun<T>(run: () => Promise<T>): Promise<T> {
  runs += 1;
  const outcome = lastRun.then(run).finally(() => {
    runs -= 1;
  });
  lastRun = outcome.catch(() => undefined);
  return outcome;
}
