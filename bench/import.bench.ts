// Import rate as the user gets it, beside its references from the same rounds, on 1,000 generated
// report files of 9 records:
// - the user's path: the program started as a user starts it (no driver), its settings naming one
//   domain whose source folder holds the files; the summary page's own import, timed from its
//   "[processDmarc] begins" to its "[processDmarc] finished" line as they reach the log file; again
//   into a database that already holds 100,000 reports;
// - the page's ReportProcessor alone, bundled and run in the program's web view over WebDriver;
// - SQLite alone storing the rows the program stored (one transaction per report, write-ahead log,
//   full sync).
// With VARDEKO_BASELINE naming another build's program (main's, say), each round also takes the
// user's path with that one, so that both builds are compared on the same machine state.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { it } from "vitest";

import { makeTempHome, startProgram, type TempHome } from "../e2e/harness";
import { grantFolders } from "../e2e/scope-file";
import { writeSettings } from "../e2e/settings-file";
import { reportXml } from "../web/test/report-xml";
import type { ImportFigures } from "./page/import-run";
import { startAsUser } from "./user-program";

interface RoundFigures {
  files: number;
  seconds: number;
  /** SQLite's own rates for the same rows, when they were measured. */
  referenceRates?: number[];
  /** The requests the page sent, when they were counted. */
  requests?: ImportFigures["requests"];
}

const FILES = 1000;
const RECORDS = 9;
// Five rounds: the machine's pace drifts by a fifth from one minute to the next, and the median of
// five holds still where that of three did not.
const ROUNDS = 5;
const STORED = 100_000;
const DOMAIN = "example.org";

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

interface Folders {
  pathSource: string;
  pathProcessed: string;
}

function writeReports(home: TempHome): Folders {
  const pathSource = join(home.path, "in");
  const pathProcessed = join(home.path, "done");
  mkdirSync(pathSource);
  mkdirSync(pathProcessed);
  for (let n = 0; n < FILES; n++) {
    const xml = reportXml({ org: "bench.example", reportId: `bench-${n}`, begin: 1700000000 + n * 86400, records: RECORDS });
    writeFileSync(join(pathSource, `report-${n}.xml`), xml);
  }
  return { pathSource, pathProcessed };
}

/** A fresh home with the report files, and a database of `seedReports` reports when asked. */
async function inFreshHome<T>(seedReports: number, run: (home: TempHome, folders: Folders) => Promise<T>): Promise<T> {
  const home = makeTempHome();
  try {
    if (seedReports > 0) {
      mkdirSync(home.configFolder, { recursive: true });
      execFileSync(reference, ["seed", join(home.configFolder, "vardeko.db"), String(seedReports), String(RECORDS)]);
    }
    const folders = writeReports(home);
    // What was just written goes to the disk before the import, not during it, as a user's would.
    execFileSync("sync", ["--file-system", home.path]);
    const figures = await run(home, folders);
    if (readdirSync(folders.pathProcessed).length !== FILES) throw new Error("the import left files in the source folder");
    return figures;
  } finally {
    home.remove();
  }
}

async function importAsUser(seedReports: number, program?: string): Promise<RoundFigures> {
  return inFreshHome(seedReports, async (home, folders) => {
    writeSettings(home, { configOnDomain: { [DOMAIN]: { ...folders, serverAddresses: "10.0.0.1" } } });
    const user = startAsUser(home, program);
    let seconds: number;
    try {
      const begins = await user.waitForLine((m) => m === "[processDmarc] begins");
      const finished = await user.waitForLine((m) => m.startsWith("[processDmarc] finished"));
      await user.waitForLine((m) => m === "[readData] finish");
      const warnings = user.lines.filter((line) => line.level === "WARN");
      if (finished.message !== `[processDmarc] finished (${FILES} reports)` || warnings.length > 0)
        throw new Error(`the import failed: ${finished.message}; ${warnings.slice(0, 3).map((l) => l.message).join("; ")}`);
      seconds = (finished.at - begins.at) / 1000;
    } finally {
      await user.end();
    }
    return { files: FILES, seconds, referenceRates: seedReports === 0 ? storeWithSqlite(home) : undefined };
  });
}

async function importAlone(bundle: string): Promise<RoundFigures> {
  return inFreshHome(0, async (home, { pathSource, pathProcessed }) => {
    // The page reads and moves files only in folders picked in the folder dialog.
    grantFolders(home, [pathSource, pathProcessed]);
    // Its log lines go nowhere, as the user's path's do.
    const running = await startProgram(home, { discardOutput: true });
    let figures: ImportFigures | string;
    try {
      await running.driver.manage().setTimeouts({ script: 600_000 });
      await running.driver.executeScript(bundle);
      figures = await running.driver.executeAsyncScript(
        "const [source, processed, done] = arguments; __benchImport(source, processed).then(done, (e) => done(String(e)));",
        pathSource,
        pathProcessed,
      );
    } finally {
      await running.quit();
    }
    if (typeof figures !== "object") throw new Error(`the import failed: ${figures}`);
    if (figures.errors.length > 0) throw new Error(`the import failed: ${figures.errors.slice(0, 3).join("; ")}`);
    return { ...figures, referenceRates: storeWithSqlite(home) };
  });
}

// SQLite alone varies by a third from one run to the next on a shared machine, so each round takes
// the median of a few runs.
const REFERENCE_RUNS = 3;

function storeWithSqlite(home: TempHome): number[] {
  const programDatabase = join(home.configFolder, "vardeko.db");
  return Array.from({ length: REFERENCE_RUNS }, (_, n) => {
    const target = join(home.path, `reference-${n}.db`);
    const answer = execFileSync(reference, ["store", programDatabase, target]).toString();
    const [reports, seconds] = answer.trim().split(" ").map(Number);
    if (reports !== FILES) throw new Error(`the program stored ${reports} reports, not ${FILES}`);
    return reports / seconds;
  });
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rate = (figures: RoundFigures) => figures.files / figures.seconds;
const referenceRate = (figures: RoundFigures) => median(figures.referenceRates!);
const toSqlite = (figures: RoundFigures) => rate(figures) / referenceRate(figures);

function describeRound(label: string, figures: RoundFigures): string {
  let line = `${label}: ${rate(figures).toFixed(1)} report files/s`;
  if (figures.requests) {
    const all = Object.values(figures.requests);
    const count = all.reduce((sum, r) => sum + r.count, 0);
    const ms = all.reduce((sum, r) => sum + r.ms, 0);
    line += `, ${(count / figures.files).toFixed(1)} requests per file, mean round trip ${(ms / count).toFixed(3)} ms`;
  }
  if (figures.referenceRates) {
    const runs = figures.referenceRates.map((r) => r.toFixed(0)).join(", ");
    line += `; sqlite3 alone ${referenceRate(figures).toFixed(0)} reports/s (median of ${runs}), ratio ${toSqlite(figures).toFixed(3)}`;
  }
  return line;
}

function describeRequests(figures: RoundFigures): string[] {
  return Object.entries(figures.requests ?? {})
    .sort(([, a], [, b]) => b.count - a.count)
    .map(([name, r]) => `  ${name}: ${(r.count / figures.files).toFixed(2)} per file, ${(r.ms / r.count).toFixed(3)} ms each`);
}

/** Runs one kind of import per round, noting and printing its figures. */
class Series {
  readonly rounds: RoundFigures[] = [];
  constructor(private readonly label: string, private readonly importOnce: () => Promise<RoundFigures>) {}
  async run(round: number): Promise<void> {
    this.rounds.push(await this.importOnce());
    console.log(describeRound(`round ${round}, ${this.label}`, this.rounds[this.rounds.length - 1]));
  }
  get rate(): number {
    return median(this.rounds.map(rate));
  }
  /** The fastest round: what another process on the machine only ever takes away from. */
  get best(): number {
    return Math.max(...this.rounds.map(rate));
  }
  get toSqlite(): number {
    return median(this.rounds.map(toSqlite));
  }
}

/** The median over the rounds of one series' rate against another's in the same round. */
const roundRatio = (a: Series, b: Series) => median(a.rounds.map((f, n) => rate(f) / rate(b.rounds[n])));

it(`imports ${FILES} report files of ${RECORDS} records in the program`, async () => {
  const bundle = await pageBundle();
  const user = new Series("user's path, empty database", () => importAsUser(0));
  const alone = new Series("ReportProcessor alone, empty database", () => importAlone(bundle));
  const stored = new Series(`user's path, ${STORED} reports stored`, () => importAsUser(STORED));
  const before = baseline ? new Series("baseline's user's path, empty database", () => importAsUser(0, baseline)) : undefined;
  // Interleaved, so that every series sees the same machine.
  for (let round = 1; round <= ROUNDS; round++)
    for (const series of [before, user, alone, stored]) await series?.run(round);

  console.log(describeRequests(alone.rounds[alone.rounds.length - 1]).join("\n"));
  console.log(`user's path: ${user.rate.toFixed(1)} report files/s (goal 200, stretch 300), ratio to sqlite3 ${user.toSqlite.toFixed(3)}`);
  console.log(`ReportProcessor alone: ${alone.rate.toFixed(1)} report files/s, ratio to sqlite3 ${alone.toSqlite.toFixed(3)}`);
  console.log(`user's path to ReportProcessor alone: ${roundRatio(user, alone).toFixed(3)} (goal at least 0.95)`);
  console.log(`fastest rounds: user's path ${user.best.toFixed(1)}, ReportProcessor alone ${alone.best.toFixed(1)} ` +
    `report files/s, ratio ${(user.best / alone.best).toFixed(3)}`);
  console.log(`user's path with ${STORED} stored: ${stored.rate.toFixed(1)} report files/s, ` +
    `${roundRatio(stored, user).toFixed(3)} of the empty database's (goal at least 0.9)`);
  if (before)
    console.log(`baseline's user's path: ${before.rate.toFixed(1)} report files/s, ratio to sqlite3 ${before.toSqlite.toFixed(3)}; ` +
      `this build ${roundRatio(user, before).toFixed(2)}x the baseline's`);
}, 1_800_000);
