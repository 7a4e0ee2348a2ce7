// Round trips of the page's request channel in the real program: small answers and 100 KB answers.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { it } from "vitest";

import { makeTempHome, startProgram } from "../e2e/harness";

// Runs in the page: `count` sequential awaited requests; answers the round-trip times in ms.
const measure = `
  const [name, args, count, done] = arguments;
  const channel = window.webkit.messageHandlers.vardeko;
  const message = { name, args: JSON.stringify(args) };
  (async () => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await channel.postMessage(message);
      times.push(performance.now() - start);
    }
    return times;
  })().then(done, (error) => done(String(error.message ?? error)));
`;

function summary(label: string, times: number[] | string): string {
  if (typeof times === "string") return `${label}: failed: ${times}`;
  const sorted = [...times].sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  const p99 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.99) - 1)];
  return `${label}: n=${times.length} mean=${mean.toFixed(3)} ms p99=${p99.toFixed(3)} ms`;
}

it("request channel round trips", async () => {
  const home = makeTempHome();
  const file = join(home.path, "answer.bin");
  writeFileSync(file, Buffer.alloc(100 * 1024, 7));
  const program = await startProgram(home);
  try {
    const small = await program.driver.executeAsyncScript(measure, "app|version", {}, 5000);
    const large = await program.driver.executeAsyncScript(measure, "fs|read_file", { path: file }, 1000);
    console.log(summary("small requests (app|version)", small as number[]));
    console.log(summary("100 KB answers (fs|read_file)", large as number[]));
  } finally {
    await program.quit();
    home.remove();
  }
}, 300_000);
