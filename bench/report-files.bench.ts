// Compressed report files in the program's web view: how long the page takes for a bomb and for a
// large real-sized report, and how long its thread stays busy in one go meanwhile, each beside the
// web view's own one-chunk inflation of the same bytes, as the page once did it.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { it } from "vitest";

import { makeTempHome, startProgram } from "../e2e/harness";
import { inPage, injectImportModules } from "../e2e/import-modules";
import { BUSY_TICKS } from "./busy-ticks";
import { MAX_EXPANDED_BYTES } from "../web/src/foundation/archive-texts";
import { archiveCases, gzipOfZeros } from "../web/test/report-files";
import { reportXml } from "../web/test/report-xml";

interface Timing {
  ms: number;
  /** The longest the page's thread went without running another task. */
  longestBusyMs: number;
  outcome: string;
}

// Runs in the page.
const measure = `
  const bytes = await modules.HostFs.readBytes(args[0]);
  const ways = {
    page: () => modules.FileUtil.tryLoadZippedTextFiles(args[0], "gzip"),
    oneChunk: () => new Response(new Response(bytes).body.pipeThrough(new DecompressionStream("gzip"))).text(),
  };
  ${BUSY_TICKS}
  const begin = performance.now();
  const outcome = await ways[args[1]]().then((r) => (r.error ?? "expanded"), (e) => String(e));
  const ms = performance.now() - begin;
  const longestBusyMs = stopTicks();
  return { ms, longestBusyMs, outcome: typeof outcome === "string" ? outcome.slice(0, 60) : "expanded" };
`;

const line = (label: string, page: Timing, reference: Timing) =>
  `${label}: page ${page.ms.toFixed(0)} ms (busy at most ${page.longestBusyMs.toFixed(0)} ms), ` +
  `one chunk ${reference.ms.toFixed(0)} ms (busy at most ${reference.longestBusyMs.toFixed(0)} ms), ` +
  `ratio ${(page.ms / reference.ms).toFixed(2)}; page: ${page.outcome}`;

it("compressed report files in the web view", async () => {
  const home = makeTempHome();
  const folder = join(home.path, "reports");
  mkdirSync(folder);
  const files = {
    // Past the limit, the one-chunk way would hold a GiB: the bomb's reference is the limit's size.
    bomb: archiveCases.find((c) => c.file === "bomb.xml.gz")!.bytes(),
    limit: gzipOfZeros(MAX_EXPANDED_BYTES),
    report: gzipSync(reportXml({ org: "Big", reportId: "big", records: 20_000 })),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, `${name}.xml.gz`), bytes);
  const program = await startProgram(home);
  try {
    await injectImportModules(program.driver);
    const run = (name: string, way: string) => inPage<Timing>(program.driver, measure, join(folder, `${name}.xml.gz`), way);
    console.log(line("GiB gzip bomb vs 64 MiB of zeros in one chunk", await run("bomb", "page"), await run("limit", "oneChunk")));
    console.log(line("64 MiB of zeros", await run("limit", "page"), await run("limit", "oneChunk")));
    const size = (files.report.length / 1024).toFixed(0);
    console.log(line(`report of 20,000 records (${size} KiB gzip)`, await run("report", "page"), await run("report", "oneChunk")));
  } finally {
    await program.quit();
    home.remove();
  }
}, 280_000);
