// Import rate in the real program: the page's ReportProcessor, bundled and run in the program's web
// view, imports 1,000 generated report files of 10 records; beside it, in the same run, SQLite alone
// stores the same rows (one transaction per report, write-ahead log, full sync), and the program
// imports the same files into a database that already holds 100,000 reports. With VARDEKO_BASELINE
// naming another build's program (main's, say), each round first imports into an empty database with
// that one too, so that both builds are compared on the same machine state.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { it } from "vitest";

import { makeTempHome, startProgram, type TempHome } from "../e2e/harness";
import { reportXml } from "../web/test/report-xml";
import type { ImportFigures } from "./page/import-run";

/** A round's figures, with SQLite's own rates for the same rows when they were measured. */
type RoundFigures = ImportFigures & { referenceRates?: number[] };

const FILES = 1000;
const RECORDS = 10;
const ROUNDS = 3;
const STORED = 100_000;

const root = join(import.meta.dirname, "..");
const reference = join(process.env.BUILD ?? join(root, "build"), "bench", "report_store_reference");
const baseline = process.env.VARDEKO_BASELINE;

async function pageBundle(): Promise<string> {
  const { build } = await import(join(root, "e2e/node_modules/esbuild/lib/main.js"));
  const result = await build({
    entryPoints: [join(import.meta.dirname, "page/import-run.ts")],
    bundle: true,
    format: "iife",
    target: "es2022",
    write: false,
    logLevel: "error",
  });
  return result.outputFiles[0].text;
}

function writeReports(home: TempHome, prefix: string): { source: string; processed: string } {
  const source = join(home.path, "in");
  const processed = join(home.path, "done");
  mkdirSync(source);
  mkdirSync(processed);
  for (let n = 0; n < FILES; n++) {
    const xml = reportXml({ org: "bench.example", reportId: `${prefix}-${n}`, begin: 1700000000 + n * 86400, records: RECORDS });
    writeFileSync(join(source, `report-${n}.xml`), xml);
  }
  return { source, processed };
}

async function importInProgram(bundle: string, seedReports = 0, program?: string): Promise<RoundFigures> {
  const home = makeTempHome();
  try {
    const database = join(home.configFolder, "vardeko.db");
    if (seedReports > 0) {
      mkdirSync(home.configFolder, { recursive: true });
      execFileSync(reference, ["seed", database, String(seedReports), String(RECORDS)]);
    }
    const { source, processed } = writeReports(home, "bench");
    const running = await startProgram(home, { program });
    let figures: RoundFigures;
    try {
      await running.driver.manage().setTimeouts({ script: 600_000 });
      await running.driver.executeScript(bundle);
      figures = await running.driver.executeAsyncScript(
        "const [source, processed, done] = arguments; __benchImport(source, processed).then(done, (e) => done(String(e)));",
        source,
        processed,
      );
    } finally {
      await running.quit();
    }
    if (typeof figures !== "object") throw new Error(`the import failed: ${figures}`);
    if (figures.errors.length > 0 || readdirSync(processed).length !== FILES)
      throw new Error(`the import left files or failed: ${figures.errors.slice(0, 3).join("; ")}`);
    if (seedReports === 0) figures.referenceRates = storeWithSqlite(home, database);
    return figures;
  } finally {
    home.remove();
  }
}

// SQLite alone varies by a third from one run to the next on a shared machine, so each round takes
// the median of a few runs.
const REFERENCE_RUNS = 3;

function storeWithSqlite(home: TempHome, programDatabase: string): number[] {
  return Array.from({ length: REFERENCE_RUNS }, (_, n) => {
    const target = join(home.path, `reference-${n}.db`);
    const answer = execFileSync(reference, ["store", programDatabase, target]).toString();
    const [reports, seconds] = answer.trim().split(" ").map(Number);
    if (reports !== FILES) throw new Error(`the program stored ${reports} reports, not ${FILES}`);
    return reports / seconds;
  });
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const referenceRate = (figures: RoundFigures) => median(figures.referenceRates!);

function describeRound(label: string, figures: RoundFigures): string {
  const rate = figures.files / figures.seconds;
  const all = Object.values(figures.requests);
  const count = all.reduce((sum, r) => sum + r.count, 0);
  const ms = all.reduce((sum, r) => sum + r.ms, 0);
  let line = `${label}: ${rate.toFixed(1)} report files/s, ${(count / figures.files).toFixed(1)} requests per file, ` +
    `mean round trip ${(ms / count).toFixed(3)} ms`;
  if (figures.referenceRates) {
    const runs = figures.referenceRates.map((r) => r.toFixed(0)).join(", ");
    line += `; sqlite3 alone ${referenceRate(figures).toFixed(0)} reports/s (median of ${runs}), ratio ${(rate / referenceRate(figures)).toFixed(3)}`;
  }
  return line;
}

function describeRequests(figures: ImportFigures): string[] {
  return Object.entries(figures.requests)
    .sort(([, a], [, b]) => b.count - a.count)
    .map(([name, r]) => `  ${name}: ${(r.count / figures.files).toFixed(2)} per file, ${(r.ms / r.count).toFixed(3)} ms each`);
}

it(`imports ${FILES} report files of ${RECORDS} records in the program`, async () => {
  const bundle = await pageBundle();
  const empty: RoundFigures[] = [];
  const stored: RoundFigures[] = [];
  const baselineEmpty: RoundFigures[] = [];
  // Each round imports into an empty database and into one holding STORED reports, one after the
  // other, so that both see the same machine.
  for (let round = 1; round <= ROUNDS; round++) {
    if (baseline) {
      baselineEmpty.push(await importInProgram(bundle, 0, baseline));
      console.log(describeRound(`round ${round}, baseline, empty database`, baselineEmpty[baselineEmpty.length - 1]));
    }
    empty.push(await importInProgram(bundle));
    console.log(describeRound(`round ${round}, empty database`, empty[empty.length - 1]));
    stored.push(await importInProgram(bundle, STORED));
    console.log(describeRound(`round ${round}, ${STORED} reports stored`, stored[stored.length - 1]));
  }
  console.log(describeRequests(empty[empty.length - 1]).join("\n"));
  const rate = (figures: RoundFigures) => figures.files / figures.seconds;
  const emptyRate = median(empty.map(rate));
  const ratio = median(empty.map((f) => rate(f) / referenceRate(f)));
  console.log(`median: ${emptyRate.toFixed(1)} report files/s (goal 150, stretch 300), ratio to sqlite3 ${ratio.toFixed(3)} (goal 0.08)`);
  const storedRate = median(stored.map(rate));
  console.log(`median with ${STORED} stored: ${storedRate.toFixed(1)} report files/s, ${(storedRate / emptyRate).toFixed(3)} of the empty database's (goal at least 0.9)`);
  if (baseline) {
    const baselineRate = median(baselineEmpty.map(rate));
    const baselineRatio = median(baselineEmpty.map((f) => rate(f) / referenceRate(f)));
    console.log(`baseline median: ${baselineRate.toFixed(1)} report files/s, ratio to sqlite3 ${baselineRatio.toFixed(3)}; ` +
      `this build ${(emptyRate / baselineRate).toFixed(2)}x the baseline's rate`);
  }
}, 1_800_000);
