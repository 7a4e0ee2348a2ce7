// Round trips of the page's request channel in the real program: no-op requests and 100 KB answers,
// beside a round trip through the web process's own event loop (a MessageChannel message) as the
// reference from the same run; and no-op requests that each follow a stretch of the page's own
// work, as the import's requests follow the parsing of a report, during which the host's threads
// have nothing to do.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { it } from "vitest";

import { makeTempHome, startProgram } from "../e2e/harness";
import { grantFolders } from "../e2e/scope-file";

interface Timing {
  total: number;
  times: number[];
}

// Runs in the page: `count` sequential awaited requests, or with no name as many event-loop
// round trips. The web view's clock ticks in whole milliseconds, so the mean comes from the total
// and single times only bound the tail.
const measure = `
  const [name, args, count, done] = arguments;
  const text = JSON.stringify(args);
  const loop = new MessageChannel();
  const turn = () => new Promise((resolve) => { loop.port1.onmessage = resolve; loop.port2.postMessage(null); });
  const once = name ? () => window.__VARDEKO_INVOKE__(name, text) : turn;
  (async () => {
    const times = [];
    const begin = performance.now();
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await once();
      times.push(performance.now() - start);
    }
    return { total: performance.now() - begin, times };
  })().then(done, (error) => done(String(error)));
`;

// Runs in the page: `count` requests, each after `workMs` of computing on the page's thread. The
// computing is timed alone beforehand and taken off, leaving the round trips.
const measureAfterWork = `
  const [name, args, workMs, count, done] = arguments;
  const text = JSON.stringify(args);
  let sink = 0;
  const work = (steps) => { for (let i = 0; i < steps; i++) sink += Math.sqrt(i); };
  let begin = performance.now();
  work(2e7);
  const steps = Math.round((workMs * 2e7) / (performance.now() - begin));
  (async () => {
    begin = performance.now();
    for (let i = 0; i < count; i++) work(steps);
    const working = performance.now() - begin;
    begin = performance.now();
    for (let i = 0; i < count; i++) {
      work(steps);
      await window.__VARDEKO_INVOKE__(name, text);
    }
    return (performance.now() - begin - working) / count;
  })().then(done, (error) => done(String(error)));
`;

function mean(timing: Timing): number {
  return timing.total / timing.times.length;
}

function summary(label: string, timing: Timing | string): string {
  if (typeof timing === "string") return `${label}: failed: ${timing}`;
  const sorted = [...timing.times].sort((a, b) => a - b);
  const p99 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.99) - 1)];
  return `${label}: n=${sorted.length} mean=${mean(timing).toFixed(3)} ms p99=${p99.toFixed(1)} ms (1 ms clock)`;
}

it("request channel round trips", async () => {
  const home = makeTempHome();
  // In a folder granted as the folder dialog grants it: the page reads nothing else of the home.
  const folder = join(home.path, "answers");
  mkdirSync(folder);
  grantFolders(home, [folder]);
  const file = join(folder, "answer.bin");
  writeFileSync(file, Buffer.alloc(100 * 1024, 7));
  const program = await startProgram(home);
  await program.driver.manage().setTimeouts({ script: 280_000 });
  const run = (name: string | null, args: object, count: number) =>
    program.driver.executeAsyncScript(measure, name, args, count) as Promise<Timing | string>;
  try {
    await run("app|version", {}, 200); // warm-up
    const loop = await run(null, {}, 5000);
    console.log(summary("event-loop round trip in the page (reference)", loop));
    const small = await run("app|version", {}, 5000);
    console.log(summary("no-op requests (app|version)", small));
    if (typeof small !== "string" && typeof loop !== "string")
      console.log(`no-op request / event-loop round trip: ${(mean(small) / mean(loop)).toFixed(1)} (goal: mean at most 0.1 ms)`);
    const large = await run("fs|read_file", { path: file }, 1000);
    console.log(summary("100 KB answers (fs|read_file)", large));
    const backToBack = typeof small === "string" ? small : `${mean(small).toFixed(3)} ms`;
    for (const workMs of [0.5, 2]) {
      const afterWork = await program.driver.executeAsyncScript(measureAfterWork, "app|version", {}, workMs, 1000);
      const figure = typeof afterWork === "number" ? `mean=${afterWork.toFixed(3)} ms` : `failed: ${afterWork}`;
      console.log(`no-op requests each after ${workMs} ms of the page's own work: ${figure} (back to back ${backToBack})`);
    }
  } finally {
    await program.quit();
    home.remove();
  }
}, 300_000);
