// Passes the import's progress on to the screen a few times a second instead of once per file. Every
// count written to the page costs the web view a rendering pass and a paint that the window then
// shows, several milliseconds of processor time however little changed: at two hundred files a
// second, a count per file took a third of the import. A state that is not shown is not kept for
// later: asking for frames until its turn came woke the page's thread for a rendering pass every
// frame, which cost the import a tenth, and the page sets no timer while it imports.
import type { ShowProgress } from "./dmarc-import";

/** Five counts a second: the count still moves as the files go by. */
export const PROGRESS_INTERVAL_MS = 200;

/**
 * Shows a domain's first and last state at once, and of the states between them each one that comes
 * an interval or more after the last one shown.
 */
export function pacedProgress(
  show: ShowProgress,
  now: () => number = () => performance.now(),
  intervalMs = PROGRESS_INTERVAL_MS,
): ShowProgress {
  let shownAt = -Infinity;
  let shownDomain: string | undefined;
  return (domain, state) => {
    const at = now();
    if (!state.finished && domain === shownDomain && at - shownAt < intervalMs) return;
    shownAt = at;
    shownDomain = domain;
    show(domain, state);
  };
}
