// The summary charts in the real program: the time from the read of N stored record rows to the three
// charts drawn with them, for 10,000 and 100,000 rows, so that the growth shows.
// Only types from the WebDriver client: its package is installed for e2e/, where the helpers live.
import type { WebDriver } from "selenium-webdriver";
import { it } from "vitest";

import { chartBoxes } from "../e2e/charts-canvas";
import { localMidnight, prepareDomain } from "../e2e/charts-fixture";
import { makeTempHome, startProgram } from "../e2e/harness";
import { request } from "../e2e/page";
import { chooseSavePath } from "../e2e/save-dialog";

const RECORDS_PER_REPORT = 100;
// The most a request of the page may carry.
const MAX_REQUEST_BYTES = 64 * 1024 * 1024;
const DAYS_WITH_REPORTS = 28;

// Reports spread over the last 28 days; a third of the records from another server, the counts,
// results and dispositions varied so that every series has areas.
const FILES = `
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
  INSERT INTO report_file (file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end,
    policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created)
  SELECT 'bench-' || i || '.xml', '1.0', 'receiver.example', 'dmarc@receiver.example', 'bench-' || i,
    $2 + (i % $3) * 86400 + 3600, $2 + (i % $3) * 86400 + 82800, 'example.org', 'r', 'r', 'reject', 'reject',
    '100', '0', '2026-01-01T00:00:00Z' FROM n`;
const RECORDS = `
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
  INSERT INTO report_record (id_file, id_record, row_source_ip, row_count, eval_disposition, eval_dkim, eval_spf,
    eval_reason, ids_header_from, ids_envelope_to, ids_envelope_from, results_dkim_json, results_spf_json)
  SELECT f.id_file, n.i + 1, CASE WHEN n.i % 3 = 0 THEN '198.51.100.7' ELSE '192.0.2.1' END,
    CAST(1 + (n.i + f.id_file) % 50 AS TEXT),
    CASE (n.i + f.id_file) % 4 WHEN 0 THEN 'none' WHEN 1 THEN 'quarantine' WHEN 2 THEN 'reject' ELSE 'Reject' END,
    CASE WHEN n.i % 5 = 0 THEN 'fail' ELSE 'pass' END, CASE WHEN n.i % 7 = 0 THEN NULL ELSE 'fail' END,
    NULL, 'example.org', 'receiver.example', 'example.org',
    '[{"domain":"example.org","result":"pass"}]', '[{"domain":"example.org","result":"fail"}]'
  FROM report_file AS f, n`;

async function sql(driver: WebDriver, query: string, values: unknown[]): Promise<void> {
  const [db] = await request(driver, "sql|load", { db: "sqlite:vardeko.db" });
  const answer = await request(driver, "sql|execute", { db, query, values });
  if (answer[0] === "error") throw new Error(String(answer[1]));
}

// Runs in the page before the read: notes when the read is sent and when its rows are in the page,
// when each chart's canvas is first filled with a series colour after that, and the same after the
// days are lowered, which redraws the charts without a read and without counting again.
const watch = `
  const colours = new Set(["#f080f0", "#f08080", "#f0f060", "#80f080"]);
  const canvases = new Set([...document.querySelectorAll("#report_summaries > div")].map((box) => box.querySelector("canvas")));
  const times = (window.__chartTimes = { sent: 0, answered: 0, drawn: [], lowered: 0, redrawn: [] });
  const invoke = window.__VARDEKO_INVOKE__;
  // The channel is placed read-only; it can only be redefined.
  Object.defineProperty(window, "__VARDEKO_INVOKE__", {
    configurable: true,
    value: (name, args, ...rest) => {
      const answer = invoke(name, args, ...rest);
      if (name === "sql|select" && !times.sent) {
        times.sent = performance.now();
        window.__chartRead = { args: JSON.parse(args) };
        answer.then((rows) => {
          times.answered = performance.now();
          window.__chartRead.rows = rows;
        });
      }
      return answer;
    },
  });
  addEventListener("change", () => times.drawn.length === 3 && (times.lowered = performance.now()), true);
  const filled = { drawn: new Set(), redrawn: new Set() };
  const fill = CanvasRenderingContext2D.prototype.fill;
  CanvasRenderingContext2D.prototype.fill = function (...args) {
    const phase = times.lowered ? "redrawn" : times.answered ? "drawn" : undefined;
    if (phase && canvases.has(this.canvas) && !filled[phase].has(this.canvas) && colours.has(this.fillStyle)) {
      filled[phase].add(this.canvas);
      times[phase].push(performance.now());
    }
    return fill.apply(this, args);
  };
`;

// Runs in the page after the charts are drawn: SQLite's run of the page's query with every row
// visited but only a count answered; and for comparison, the rows written as JSON objects (to a file
// first) through the channel as raw bytes, and JSON.parse of them in the page.
const stepsScript = `
  const [path, done] = arguments;
  const send = window.__VARDEKO_INVOKE__;
  const { args, rows } = window.__chartRead;
  const bytes = new TextEncoder().encode(JSON.stringify(rows));
  window.__chartRead = undefined;
  const headers = JSON.stringify({ path: encodeURIComponent(path), options: "{}" });
  const visited = "SELECT count(*) AS n, sum(length(file_name) + length(results_spf_json)) AS s FROM (" + args.query + ")";
  const timed = async (step) => {
    const start = performance.now();
    await step();
    return performance.now() - start;
  };
  (async () => {
    const sqlite = await timed(() => send("sql|select", JSON.stringify({ ...args, query: visited })));
    // A file the page cannot write in one request is not written at all.
    if (bytes.length > ${MAX_REQUEST_BYTES}) return { bytes: bytes.length, sqlite };
    await send("fs|write_text_file", "{}", headers, bytes);
    let read;
    const channel = await timed(async () => (read = await send("fs|read_file", JSON.stringify({ path }))));
    const parse = await timed(() => JSON.parse(new TextDecoder().decode(read)));
    return { bytes: bytes.length, sqlite, channel, parse };
  })().then(done, (error) => done(String(error)));
`;

interface Steps {
  bytes: number;
  sqlite: number;
  /** Not measured when the rows' JSON is larger than one request may carry. */
  channel?: number;
  parse?: number;
}

// The user's choice of days, as the select reports it to the page.
function chooseDays(driver: WebDriver, days: number): Promise<void> {
  return driver.executeScript(`
    const select = document.getElementById("inputDaysToShow");
    select.value = arguments[0];
    select.dispatchEvent(new Event("change", { bubbles: true }));
  `, String(days));
}

interface Times {
  sent: number;
  answered: number;
  drawn: number[];
  lowered: number;
  redrawn: number[];
}

async function measure(rows: number): Promise<Times & { steps: Steps }> {
  const home = makeTempHome();
  prepareDomain(home, []);
  const program = await startProgram(home);
  try {
    const { driver } = program;
    await driver.wait(async () => (await chartBoxes(driver)).length === 3, 30_000);
    const reports = rows / RECORDS_PER_REPORT;
    await sql(driver, FILES, [reports, localMidnight(DAYS_WITH_REPORTS).getTime() / 1000, DAYS_WITH_REPORTS]);
    await sql(driver, RECORDS, [RECORDS_PER_REPORT]);
    await driver.executeScript(watch);
    // More days than shown: the page reads the rows again and draws them.
    await chooseDays(driver, 60);
    const times = async (): Promise<Times> => driver.executeScript("return window.__chartTimes");
    await driver.wait(async () => (await times()).drawn.length === 3, 120_000);
    await chooseDays(driver, 30);
    await driver.wait(async () => (await times()).redrawn.length === 3, 60_000);
    const measured = await times();
    // The page writes only a file chosen in the save dialog.
    await chooseSavePath(driver, `${home.path}/answer.json`);
    const steps: Steps | string = await driver.executeAsyncScript(stepsScript, `${home.path}/answer.json`);
    if (typeof steps === "string") throw new Error(steps);
    return { ...measured, steps };
  } finally {
    await program.quit();
    home.remove();
  }
}

it("summary charts from the read of stored rows", async () => {
  const totals: number[] = [];
  for (const rows of [10_000, 100_000]) {
    const { sent, answered, drawn, lowered, redrawn, steps } = await measure(rows);
    const done = Math.max(...drawn);
    totals.push(done - sent);
    const ms = (from: number, to: number) => `${(to - from).toFixed(0)} ms`;
    console.log(
      `charts of ${rows.toLocaleString("en")} record rows: ${ms(sent, done)} from the read to the three charts drawn ` +
        `(goal < 1000 ms): rows in the page ${ms(sent, answered)}, counting and drawing ${ms(answered, done)}; ` +
        `drawing alone, after lowering the days: ${ms(lowered, Math.max(...redrawn))}`,
    );
    const json = `the same rows as JSON objects (${(steps.bytes / 1e6).toFixed(1)} MB)`;
    const read =
      steps.channel === undefined || steps.parse === undefined
        ? `${json} not read: more than one request may carry`
        : `${json} read through the channel as bytes ${ms(0, steps.channel)} and JSON.parse of them in the page ${ms(0, steps.parse)}`;
    console.log(`  afterwards, each on its own: SQLite visiting the rows ${ms(0, steps.sqlite)}; ${read}`);
  }
  console.log(`growth from 10,000 to 100,000 rows: ${(totals[1] / totals[0]).toFixed(1)} times the time`);
}, 600_000);
