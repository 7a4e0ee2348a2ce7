// The report table in the real program: how long 10,000 and 100,000 stored records take to show when
// the view is entered, beside a plain table of as many lines built by the web view from one text, and
// how long their CSV text takes to build, beside the host's write of it.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import type { WebDriver } from "selenium-webdriver";
import { it } from "vitest";

import { makeTempHome, startProgram, type RunningProgram } from "../e2e/harness";
import { saveAs } from "../e2e/save-dialog";
import { writeSettings } from "../e2e/settings-file";
import { localMidnightSeconds, storeManyRecords } from "../e2e/stored-reports";

const GOAL_MS = 500;

interface ShowTiming {
  lines: number;
  dom: number;
  frame: number;
  scroll: number;
}

// Each runs in the page as one script, so that no WebDriver round trip falls into a figure. "Shown"
// ends when the frame after the one that holds the lines begins: by then that one is painted (a single
// animation frame callback runs before its frame's style, layout and paint).
const frames = `
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const painted = async () => { await nextFrame(); await nextFrame(); };
  const shown = async (build) => {
    const start = performance.now();
    build();
    const dom = performance.now() - start;
    await painted();
    return { dom, frame: performance.now() - start };
  };
`;

// Enters the table view, then scrolls to the middle.
const measureTable = `${frames}
  const [item, done] = arguments;
  (async () => {
    document.querySelector("div.absolute.z-20 > button").click();
    await nextFrame();
    const button = [...document.querySelectorAll("#menu-contents > button")].find((b) => b.textContent === item);
    const table = await shown(() => button.click());
    const lines = document.querySelectorAll("table tr").length - 1;
    const scrolling = document.querySelector("table").parentElement;
    const scrolled = performance.now();
    scrolling.scrollTop = scrolling.scrollHeight / 2;
    // The block in view opens after the frame that finds it there, and is painted in the next.
    await painted();
    await nextFrame();
    return { lines, dom: table.dom, frame: table.frame, scroll: performance.now() - scrolled };
  })().then(done, (error) => done(String(error)));
`;

// The reference: a plain table of as many lines and cells, made from one HTML text with the table's
// classes, every line laid out, shown over the page and removed again.
const measurePlain = `${frames}
  const [done] = arguments;
  (async () => {
    const rows = document.querySelectorAll("table tr");
    const cells = rows[rows.length - 1].outerHTML;
    const box = document.createElement("div");
    box.className = "h-full grow shrink overflow-auto";
    box.style.cssText = "position: absolute; inset: 0";
    const plain = await shown(() => {
      box.innerHTML = '<table class="' + document.querySelector("table").className + '"><tbody>' + cells.repeat(rows.length - 1) + "</tbody></table>";
      document.body.append(box);
    });
    box.remove();
    return plain.frame;
  })().then(done, (error) => done(String(error)));
`;

async function inPage<T>(driver: WebDriver, script: string, ...args: unknown[]): Promise<T> {
  const answer = (await driver.executeAsyncScript(script, ...args)) as T | string;
  if (typeof answer === "string") throw new Error(answer);
  return answer;
}

// Notes when the save dialog's answer arrives, when the write request leaves and when it is answered.
const watchExport = `
  const invoke = window.__VARDEKO_INVOKE__;
  window.__benchExport = {};
  const watching = (name, args, headers, body) => {
    const marks = window.__benchExport;
    if (name === "fs|write_text_file") marks.posted = performance.now();
    return invoke(name, args, headers, body).then((answer) => {
      if (name === "dialog|save") marks.chosen = performance.now();
      if (name === "fs|write_text_file") marks.written = performance.now();
      return answer;
    });
  };
  Object.defineProperty(window, "__VARDEKO_INVOKE__", { value: watching, configurable: true });
`;

async function measureExport(driver: WebDriver, path: string): Promise<{ build: number; write: number }> {
  await driver.executeScript(watchExport);
  await driver.executeScript(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "CSV").click()`);
  await saveAs(path);
  let marks: { chosen?: number; posted?: number; written?: number } = {};
  await driver.wait(async () => (marks = await driver.executeScript("return window.__benchExport")).written !== undefined, 900_000);
  return { build: marks.posted! - marks.chosen!, write: marks.written! - marks.posted! };
}

async function benchTable(count: number): Promise<void> {
  const home = makeTempHome();
  const source = join(home.path, "in");
  mkdirSync(source);
  const domain = { pathSource: source, pathProcessed: join(home.path, "done"), serverAddresses: "192.0.2.1" };
  writeSettings(home, { configOnDomain: { "example.org": domain } });
  const program = await startProgram(home);
  const driver = program.driver;
  await driver.manage().setTimeouts({ script: 1_500_000 });
  const loaded = () =>
    driver.wait(async () => driver.executeScript(`return document.querySelector("#report-control-elements select") !== null`), 900_000);
  // A failure in the run is the one to report, not a program that then would not end.
  let failure: unknown;
  try {
    await loaded();
    const begin = localMidnightSeconds(-2);
    const file = {
      file_name: "many.xml", meta_org_name: "receiver.example", meta_report_id: "many", meta_begin: begin,
      meta_end: begin + 86399, policy_domain: "example.org", policy_adkim: "r", policy_aspf: "r",
    };
    const record = {
      row_source_ip: "192.0.2.1", row_count: "2", eval_disposition: "quarantine", eval_dkim: "fail", eval_spf: "pass",
      eval_reason: "<type>forwarded</type>", ids_header_from: "example.org",
      results_dkim_json: '[{"domain":"example.org","result":"fail"}]', results_spf_json: '[{"domain":"example.org","result":"pass"}]',
    };
    await storeManyRecords(driver, file, record, count);
    const reading = Date.now();
    await driver.navigate().refresh();
    await loaded();
    console.log(`${count} records stored, imported and read back by the page in ${Date.now() - reading} ms`);
    const show = await inPage<ShowTiming>(driver, measureTable, "Report Table");
    const csv = await measureExport(driver, join(home.path, "table"));
    console.log(
      `CSV of ${show.lines} lines: built and handed to the channel in ${csv.build.toFixed(0)} ms; ` +
        `the host's write ${csv.write.toFixed(0)} ms, ratio ${(csv.build / csv.write).toFixed(2)}`,
    );
    const plain = await inPage<number>(driver, measurePlain);
    console.log(
      `report table, ${show.lines} lines: shown in ${show.frame.toFixed(0)} ms (DOM ${show.dom.toFixed(0)} ms), ` +
        `${(show.frame / GOAL_MS).toFixed(2)} of the ${GOAL_MS} ms goal; ` +
        `plain table of as many lines ${plain.toFixed(0)} ms, ratio ${(show.frame / plain).toFixed(2)}; ` +
        `a scroll to the middle painted in ${show.scroll.toFixed(0)} ms`,
    );
  } catch (error) {
    failure = error;
  }
  await program.quit().catch((error) => (failure ??= error));
  home.remove();
  if (failure !== undefined) throw failure;
}

it("report table, 10,000 records", () => benchTable(10_000), 300_000);
it("report table, 100,000 records", () => benchTable(100_000), 3_000_000);
