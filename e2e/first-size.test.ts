// The window at its first size, 800 x 600, as its user reads it: report tables whose dates keep to one
// line and whose values, as hostile as their senders make them, neither reorder nor paint over their
// neighbours; the configuration page's address box; and the CSV headings of a language file.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { By, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { eventually } from "./desktop";
import { makeTempHome, programPath, startProgram, type RunningProgram, type TempHome } from "./harness";
import { domainFolders } from "./report-folders";
import { saveAs } from "./save-dialog";
import { writeSettings } from "./settings-file";
import { localMidnightSeconds, storedRecord, storeReport, type StoredFile } from "./stored-reports";
import { characterBoxesScript, chooseMenuItem, waitUntilLoaded } from "./summary-page";

const OWN_SERVER = "192.0.2.1";
// Read with the override, these show as "google.com" and as the domain's own "192.0.2.1".
const REVERSED_NAME = "\u202emoc.elgoog";
const REVERSED_ADDRESS = "\u202e1.2.0.291";
const STACKED_MARKS = `x${"\u0301".repeat(4095)}`;

const report = (id: string, org: string, daysBack: number): StoredFile => {
  const begin = localMidnightSeconds(-daysBack);
  return {
    file_name: `${id}.xml`,
    meta_org_name: org,
    meta_report_id: id,
    meta_begin: begin,
    meta_end: begin + 86399,
    policy_domain: "example.org",
    policy_adkim: "r",
    policy_aspf: "r",
  };
};

// A language of the user's, whose headings would break the CSV file's columns as they stand.
const LOCALE = "xx-first-size";
const languageFile = join(dirname(programPath), "lang", `${LOCALE}.json`);
const HEADINGS = {
  "Date (begin)": "Date, begin",
  "File name": "File\nname",
  "Reported by": "=Reported by",
  Disposition: 'The "disposition"',
};

/** The rows of a CSV text, RFC 4180: cells in double quotes may hold commas, quotes (doubled) and line breaks. */
function csvRows(text: string): string[][] {
  const rows: string[][] = [[]];
  const cell = /"((?:[^"]|"")*)"|([^,\n]*)/y;
  for (let at = 0; ; ) {
    const match = cell.exec(text)!;
    rows[rows.length - 1].push(match[1] === undefined ? match[2] : match[1].replaceAll('""', '"'));
    at = cell.lastIndex;
    if (at >= text.length) return rows;
    if (text[at] === "\n") rows.push([]);
    else if (text[at] !== ",") throw new Error(`no cell ends at ${at}: ${JSON.stringify(text.slice(at, at + 20))}`);
    cell.lastIndex = at + 1;
  }
}

describe("the window at its first size", () => {
  let home: TempHome;
  let program: RunningProgram;
  let driver: WebDriver;
  let outside: string;

  beforeAll(async () => {
    home = makeTempHome();
    outside = mkdtempSync(join(tmpdir(), "vardeko-e2e-outside-"));
    mkdirSync(dirname(languageFile), { recursive: true });
    writeFileSync(languageFile, JSON.stringify({ Table: HEADINGS }));
    const addresses = [OWN_SERVER, "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5"].join("\n");
    writeSettings(home, { locale: LOCALE, configOnDomain: { "example.org": domainFolders(home, addresses) } });
    program = await startProgram(home);
    driver = program.driver;
    await waitUntilLoaded(driver);
    await storeReport(driver, report("reversed", REVERSED_NAME, 3), [storedRecord({})]);
    await storeReport(driver, report("stacked", STACKED_MARKS, 2), [storedRecord({})]);
    await storeReport(driver, report("foreign", "receiver.example", 1), [
      storedRecord({ row_source_ip: REVERSED_ADDRESS, eval_disposition: "reject", eval_dkim: "fail", eval_spf: "fail" }),
      storedRecord({ row_source_ip: "198.51.100.9", eval_disposition: "quarantine", eval_dkim: "fail", eval_spf: "fail" }),
    ]);
    await driver.navigate().refresh();
    await waitUntilLoaded(driver);
  });
  afterAll(async () => {
    await program?.quit();
    home?.remove();
    rmSync(languageFile, { force: true });
    rmSync(outside, { recursive: true, force: true });
  });

  it("is 800 by 600 pixels", async () => {
    expect(await driver.executeScript("return [window.innerWidth, window.innerHeight]")).toEqual([800, 600]);
  });

  // How many lines the text of each cell of a column takes: one box per line of its text.
  const linesOfColumn = (column: number): Promise<number[]> =>
    driver.executeScript(
      `return [...document.querySelectorAll("table tr")].slice(1).map((line) => {
        const range = document.createRange();
        range.selectNodeContents(line.children[arguments[0]]);
        return range.getClientRects().length;
      });`,
      column,
    );

  // Two records in each table.
  describe.each(["Report Table", "Report Table (out of config)"])("%s", (view) => {
    beforeAll(async () => {
      await chooseMenuItem(driver, "Index Charts");
      await chooseMenuItem(driver, view);
    });

    it("shows each date on one line", async () => {
      expect(await linesOfColumn(0)).toEqual([1, 1]);
    });

    it("clips what a cell draws to the cell's own box", async () => {
      const overflow = await driver.executeScript(
        `return [...new Set([...document.querySelectorAll("table td, table th")].map((cell) => {
          const style = getComputedStyle(cell);
          return style.overflowX + " " + style.overflowY;
        }))]`,
      );
      expect(overflow).toEqual(["hidden hidden"]);
    });
  });

  // The cell's text as shown, and whether its characters are laid out left to right in the order stored,
  // line by line.
  const shownCell = (line: number, column: number): Promise<{ text: string; inOrder: boolean }> =>
    driver.executeScript(
      `${characterBoxesScript}
      const cell = document.querySelectorAll("table tr")[arguments[0]].children[arguments[1]];
      const text = cell.innerText;
      const boxes = characterBoxes(cell).map(({ box }) => box);
      // Where the value breaks over lines, the next line lies below.
      const follows = (box, before) => (Math.abs(box.top - before.top) < box.height / 2 ? box.left > before.left : box.top > before.top);
      return { text, inOrder: boxes.every((box, at) => at === 0 || follows(box, boxes[at - 1])) };`,
      line,
      column,
    );

  it("shows an override in a sender's name as a mark, and the name in the order it came", async () => {
    await chooseMenuItem(driver, "Index Charts");
    await chooseMenuItem(driver, "Report Table");
    expect(await shownCell(1, 1)).toEqual({ text: "<U+202E>moc.elgoog", inOrder: true });
    const stacked = await driver.executeScript(`return document.querySelectorAll("table tr")[2].children[1].innerText`);
    expect(stacked).toBe(STACKED_MARKS);
  });

  it("shows an override in a foreign server's address as a mark, never as the domain's own address", async () => {
    await chooseMenuItem(driver, "Index Charts");
    await chooseMenuItem(driver, "Report Table (out of config)");
    expect(await shownCell(1, 2)).toEqual({ text: "<U+202E>1.2.0.291", inOrder: true });
  });

  it("writes the language file's headings so that every line parses back into thirteen columns", async () => {
    await chooseMenuItem(driver, "Index Charts");
    await chooseMenuItem(driver, "Report Table (out of config)");
    await driver.findElement(By.xpath('//button[normalize-space()="CSV"]')).click();
    await saveAs(join(outside, "first-size"));
    expect(await eventually(async () => readdirSync(outside).includes("first-size.csv"))).toBe(true);
    const rows = csvRows(readFileSync(join(outside, "first-size.csv"), "utf8").replace(/^\uFEFF/, ""));
    expect(rows.map((row) => row.length)).toEqual([13, 13, 13]);
    expect(rows[0]).toEqual([
      "Date (representative)",
      "Date, begin",
      "Date (end)",
      "File\nname",
      "'=Reported by",
      "IP address of the sender",
      "# of mails",
      'The "disposition"',
      "Reason for disposition",
      "DKIM Evaluated",
      "DKIM auth result",
      "SPF Evaluated",
      "SPF auth result",
    ]);
    // The file keeps the values as they came.
    expect(rows[1][5]).toBe(REVERSED_ADDRESS);
  });

  it("shows at least four lines of server addresses on the configuration page, and the page whole", async () => {
    await driver.findElement(By.css("div.absolute.z-20 > button")).click();
    await driver.findElement(By.xpath('//div[@id="menu-others"]/button')).click();
    await driver.wait(async () => (await driver.findElements(By.id("ip_address_input"))).length === 1, 20_000);
    const { lines, pageBottom } = await driver.executeScript<{ lines: number; pageBottom: number }>(`
      const box = document.getElementById("ip_address_input");
      const style = getComputedStyle(box);
      const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      const language = document.querySelector("hr + div");
      return { lines: (box.clientHeight - padding) / parseFloat(style.lineHeight), pageBottom: language.getBoundingClientRect().bottom };
    `);
    expect(lines).toBeGreaterThanOrEqual(4);
    expect(pageBottom).toBeLessThanOrEqual(600);
  });
});
