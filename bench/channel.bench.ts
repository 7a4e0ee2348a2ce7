// Round trips of the page's request channel in the real program: small answers and 100 KB answers.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { it } from "vitest";

import { makeTempHome, startProgram } from "../e2e/harness";

interface Timing {
  total: number;
  times: number[];
}

// Runs in the page: `count` sequential awaited requests. The web view's clock ticks in whole
// milliseconds, so the mean comes from the total and single times only bound the tail.
const measure = `
  const [name, args, count, done] = arguments;
  const channel = window.webkit.messageHandlers.vardeko;
  const text = JSON.stringify(args);
  (async () => {
    const times = [];
    const begin = performance.now();
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await channel.postMessage({ name, args: text });
      times.push(performance.now() - start);
    }
    return { total: performance.now() - begin, times };
  })().then(done, (error) => done(String(error.message ?? error)));
`;

function summary(label: string, timing: Timing | string): string {
  if (typeof timing === "string") return `${label}: failed: ${timing}`;
  const sorted = [...timing.times].sort((a, b) => a - b);
  const p99 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.99) - 1)];
  const mean = timing.total / sorted.length;
  return `${label}: n=${sorted.length} mean=${mean.toFixed(3)} ms p99=${p99.toFixed(1)} ms (1 ms clock)`;
}

it("request channel round trips", async () => {
  const home = makeTempHome();
  const file = join(home.path, "answer.bin");
  writeFileSync(file, Buffer.alloc(100 * 1024, 7));
  const program = await startProgram(home);
  await program.driver.manage().setTimeouts({ script: 280_000 });
  try {
    await program.driver.executeAsyncScript(measure, "app|version", {}, 200); // warm-up
    const small = await program.driver.executeAsyncScript(measure, "app|version", {}, 5000);
    console.log(summary("small requests (app|version)", small as Timing));
    const large = await program.driver.executeAsyncScript(measure, "fs|read_file", { path: file }, 1000);
    console.log(summary("100 KB answers (fs|read_file)", large as Timing));
  } finally {
    await program.quit();
    home.remove();
  }
}, 300_000);
