// Which of the import's states reach the screen, on a clock the test sets by hand.
import { describe, expect, it } from "vitest";

import { pacedProgress } from "./progress-pacer";

const INTERVAL = 200;

/** A state handed over at a time: `[ms, domain, nDone, nFiles]`. */
type Step = [at: number, domain: string, nDone: number, nFiles: number];

function shownOf(steps: Step[]): string[] {
  let now = 0;
  const shown: string[] = [];
  const show = pacedProgress((domain, state) => shown.push(`${domain} ${state.nDone}/${state.nFiles}`), () => now, INTERVAL);
  for (const [at, domain, nDone, nFiles] of steps) {
    now = at;
    show(domain, { finished: nDone >= nFiles, nDone, nFiles });
  }
  return shown;
}

describe("the import's progress on the screen", () => {
  it.each<[string, Step[], string[]]>([
    [
      "shows a domain's first and last state at once, and between them one state per interval",
      [[0, "a", 0, 6], [10, "a", 1, 6], [199, "a", 2, 6], [200, "a", 3, 6], [390, "a", 4, 6], [401, "a", 5, 6], [402, "a", 6, 6]],
      ["a 0/6", "a 3/6", "a 5/6", "a 6/6"],
    ],
    [
      "shows the next domain's first state at once, and an empty folder's",
      [[0, "a", 0, 2], [10, "a", 1, 2], [20, "a", 2, 2], [30, "b", 0, 0], [40, "c", 0, 4], [50, "c", 1, 4]],
      ["a 0/2", "a 2/2", "b 0/0", "c 0/4"],
    ],
    [
      "shows every state of files that each take longer than the interval",
      [[0, "a", 0, 3], [250, "a", 1, 3], [500, "a", 2, 3], [750, "a", 3, 3]],
      ["a 0/3", "a 1/3", "a 2/3", "a 3/3"],
    ],
  ])("%s", (_, steps, shown) => {
    expect(shownOf(steps)).toEqual(shown);
  });
});
