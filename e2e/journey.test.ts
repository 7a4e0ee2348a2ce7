// The whole program as a domain admin meets it, in one home over two runs: the first start, the
// configuration of two domains through the native dialogs, the import of the reports waiting in their
// folders, the charts, the tables and their CSV file, the window's place kept, a start while it runs,
// and what the log holds at the end. Each step stands on the ones before it.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { isDeepStrictEqual } from "node:util";

import { By, until, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { chartBoxes, SERIES, stackAt, untilSettled, xOf } from "./charts-canvas";
import { localMidnight } from "./charts-fixture";
import { at, ConfigForm } from "./config-form";
import { askToClose, eventually, isAbove, openCoveringWindow, placeWindow, pointerToCorner, run, windowGeometry, windowsOfClass } from "./desktop";
import { makeTempHome, programPath, startProgram, type RunningProgram, type TempHome } from "./harness";
import { writeBrokenReport, writeDailyReports, type MonitoredDomain, type SentReport } from "./journey-reports";
import { filesIn, writeFixtures } from "./report-folders";
import { saveAs } from "./save-dialog";
import { readSettings, settingsPath, type DomainSettings, type Settings } from "./settings-file";
import {
  chooseMenuItem,
  localDateTime,
  localDay,
  pageMessages,
  pageText,
  parseProgress,
  pathname,
  progressTexts,
  recordProgressTexts,
  selectRows,
  tableLines,
  waitForLog,
  waitUntilLoaded,
} from "./summary-page";

const WAIT_MS = 60_000;
// A step with several program starts and dialogs, on a slow machine.
const STEP_MS = 240_000;

// Added in this order; the settings store gives them back in the byte order of their names.
const DOMAINS: MonitoredDomain[] = [
  { name: "example.org", serverAddresses: "192.0.2.1\n192.0.2.2" },
  { name: "example.net", serverAddresses: "198.51.100.1\n198.51.100.2" },
];
const [SHOWN, OTHER] = DOMAINS;
const DAYS_WITH_REPORTS = 12;
const BROKEN = "broken.xml";
// Receivers' files as they come for the second domain: their reports are years old and about another
// domain, so they are stored and moved but never shown; several hold the same report as another.
const FIXTURE_FILES = [
  "lantern.example!harbour.example!1718323200!1718409599.xml",
  "lantern.example!harbour.example!1718323200!1718409599.zip",
  "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml.gz",
  "kestrel.xml",
  "kestrel.xml.gz",
  "kestrel.xml.zip",
  "kestrel-resent.xml",
  "kestrel-blank-values.xml",
] as const;

// A language of the user's choice, in the program's resource folder for the time of the journey.
const LOCALE = "zz-journey";
const languageFile = join(dirname(programPath), "lang", `${LOCALE}.json`);
const DICTIONARY = {
  General: { English: "Journeyish" },
  Config: { Configurations: "jConfigurations" },
  Summary: { Reports: "jReports" },
  Table: { "Date (representative)": "jDate (representative)" },
};

const PLACE = { x: 120, y: 90, width: 1000, height: 720 };

const CSV_HEADING =
  "jDate (representative),Date (begin),Date (end),File name,Reported by,IP address of the sender,# of mails," +
  "Disposition,Reason for disposition,DKIM Evaluated,DKIM auth result,SPF Evaluated,SPF auth result";

const dayOf = (report: SentReport) => localDay(new Date(report.begin * 1000));
const earliestFirst = (reports: SentReport[]) => [...reports].sort((a, b) => a.begin - b.begin);

// The table lines of the own servers' records and of the other senders', heading first.
const ownLines = (reports: SentReport[]) => [
  ["Date", "Reported by", "# of mails", "Disposition", "DKIM result", "SPF result"],
  ...earliestFirst(reports).map((r) => [dayOf(r), r.org, String(r.own.count), "none", "pass (pass)", "pass (pass)"]),
];
const otherLines = (reports: SentReport[]) => [
  ["Date", "Reported by", "IP address of the sender", "# of mails", "Disposition", "DKIM result", "SPF result"],
  ...earliestFirst(reports).map((r) => [dayOf(r), r.org, r.other.ip, String(r.other.count), "reject", "fail ()", "fail ()"]),
];

function csvText(reports: SentReport[], processed: string): Buffer {
  const lines = earliestFirst(reports).map(
    (r) =>
      `${dayOf(r)},${localDateTime(r.begin)},${localDateTime(r.end)},"${join(processed, r.fileName)}","${r.org}",` +
      `"${r.own.ip}","${r.own.count}","none","","pass","pass","pass","pass"`,
  );
  return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from([CSV_HEADING, ...lines].join("\n"))]);
}

// The host's line: local date, local time, level and source in brackets, a blank, the message.
const LOG_LINE = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[(INFO|WARN|ERROR)\]\[([^\]]+)\] (.*)$/;

interface LogRecord {
  level: string;
  source: string;
  /** The message's first line; `more` holds the lines a message with line feeds goes on with. */
  message: string;
  more: string[];
}

function logRecords(text: string): LogRecord[] {
  const records: LogRecord[] = [];
  for (const line of text.split("\n")) {
    const match = LOG_LINE.exec(line);
    if (match) records.push({ level: match[1], source: match[2], message: match[3], more: [] });
    else if (records.length > 0) records[records.length - 1].more.push(line);
    else throw new Error(`the log begins with a line not in the host's format: ${line}`);
  }
  return records;
}

// The warnings the journey brings about, each for a reason of its own; anything else is a fault.
const EXPECTED_WARNINGS: { source: string; message: RegExp; why: string }[] = [
  {
    source: "webview::unknown",
    message: new RegExp(`^\\[doExecOne\\] Error in parsing ${BROKEN} : `),
    why: "the report file cut short does not parse; it is moved all the same",
  },
];

describe("a domain admin's journey", () => {
  let home: TempHome;
  let program: RunningProgram | undefined;
  let driver: WebDriver;
  // The report folders and the CSV file's folder, outside the home: reachable only once picked.
  let outside: string;
  const folders: Record<string, DomainSettings> = {};
  const sent: Record<string, SentReport[]> = {};
  let processedAfterImport: Record<string, string[]>;
  let settingsAfterFirstRun: string;

  const logFile = () => join(home.dataFolder, "logs", "vardeko.log");

  async function start(): Promise<void> {
    program = await startProgram(home, { recordExitCode: true });
    driver = program.driver;
  }

  async function closeWindow(): Promise<void> {
    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    expect(await program!.exitCode()).toBe(0);
    await program!.quit();
    program = undefined;
  }

  beforeAll(() => {
    home = makeTempHome();
    outside = mkdtempSync(join(tmpdir(), "vardeko-e2e-journey-"));
    for (const domain of DOMAINS) {
      const root = join(outside, domain.name);
      folders[domain.name] = { pathSource: join(root, "in"), pathProcessed: join(root, "done"), serverAddresses: domain.serverAddresses };
      mkdirSync(folders[domain.name].pathSource, { recursive: true });
      mkdirSync(folders[domain.name].pathProcessed);
    }
    mkdirSync(join(outside, "exports"));
    mkdirSync(dirname(languageFile), { recursive: true });
    writeFileSync(languageFile, JSON.stringify(DICTIONARY));
  });
  afterAll(async () => {
    await program?.quit();
    home?.remove();
    rmSync(outside, { recursive: true, force: true });
    rmSync(languageFile, { force: true });
  });

  let failed = false;
  beforeEach((context) => {
    if (failed) context.skip();
    context.onTestFailed(() => {
      failed = true;
    });
  });

  it("starts on an empty home with the notice that leads to the configuration", async () => {
    await start();
    const link = await driver.wait(until.elementLocated(By.linkText("Configure")), WAIT_MS);
    expect(await pageText(driver)).toContain("Configuration not exists");
    expect(existsSync(join(home.configFolder, "vardeko.db"))).toBe(false);

    await link.click();
    await driver.wait(async () => (await pathname(driver)) === "/config", WAIT_MS);
  }, STEP_MS);

  it("adds both domains with their folders picked in the folder dialog, and a language", async () => {
    const form = new ConfigForm(driver);
    await form.untilText(at.title, "Configurations");
    for (const domain of DOMAINS) await form.addDomain(domain.name, folders[domain.name]);
    expect(await form.domainNames()).toEqual(DOMAINS.map((domain) => domain.name));

    await (await form.find(`${at.language} option[value="${LOCALE}"]`)).click();
    await form.untilText(at.title, "jConfigurations");
  }, STEP_MS);

  it("imports the reports waiting in both folders when the back link leads to the summary page", async () => {
    sent[SHOWN.name] = writeDailyReports(folders[SHOWN.name].pathSource, SHOWN, DAYS_WITH_REPORTS);
    writeBrokenReport(folders[SHOWN.name].pathSource, BROKEN);
    sent[OTHER.name] = writeDailyReports(folders[OTHER.name].pathSource, OTHER, DAYS_WITH_REPORTS);
    writeFixtures(folders[OTHER.name].pathSource, ...FIXTURE_FILES);
    const waiting = Object.fromEntries(DOMAINS.map((domain) => [domain.name, filesIn(folders[domain.name].pathSource)]));

    await recordProgressTexts(driver);
    await new ConfigForm(driver).click(at.backLink);
    await waitUntilLoaded(driver);
    expect(await pathname(driver)).toBe("/");

    // Each domain counted up file by file to all of its files, in the order the domains were added.
    const progress = (await progressTexts(driver)).map((text) => parseProgress(text)!);
    expect([...new Set(progress.map((p) => p.domain))]).toEqual(DOMAINS.map((domain) => domain.name));
    for (const domain of DOMAINS) {
      const shown = progress.filter((p) => p.domain === domain.name);
      expect(shown.every((p) => p.nFiles === waiting[domain.name].length)).toBe(true);
      expect(shown.map((p) => p.nDone)).toEqual([...shown.map((p) => p.nDone)].sort((a, b) => a - b));
      expect(shown.at(-1)!.nDone).toBe(waiting[domain.name].length);
    }
    expect(pageMessages(home)).toContain(`[processDmarc] finished (${waiting[SHOWN.name].length + waiting[OTHER.name].length} reports)`);

    // Every file was read, the broken one included, and so moved.
    for (const domain of DOMAINS) {
      expect(filesIn(folders[domain.name].pathSource)).toEqual([]);
      expect(filesIn(folders[domain.name].pathProcessed)).toEqual(waiting[domain.name]);
    }
    processedAfterImport = Object.fromEntries(DOMAINS.map((domain) => [domain.name, filesIn(folders[domain.name].pathProcessed)]));

    // The back link's save, not waited for by the page, has reached the file.
    const expected: Settings = { locale: LOCALE, daysToShow: 30, domainToShow: "", configOnDomain: folders };
    await driver.wait(async () => existsSync(settingsPath(home)) && isDeepStrictEqual(readSettings(home), expected), WAIT_MS);
    expect(await driver.findElement(By.css("#summary-page-header h1")).getText()).toBe("jReports");
  }, STEP_MS);

  it("draws the three charts of the first domain from its reports", async () => {
    // The pointer off the window: a hovered chart fades the series it does not point at.
    await pointerToCorner();
    await driver.wait(async () => (await chartBoxes(driver)).length === 3, WAIT_MS);
    const { canvas } = (await chartBoxes(driver))[0];
    const axis = { min: localMidnight(30), max: localMidnight(-1) };
    const withReports = xOf(localMidnight(DAYS_WITH_REPORTS / 2), axis, canvas.width);
    const before = xOf(localMidnight(DAYS_WITH_REPORTS + 4), axis, canvas.width);
    const stacks = () => Promise.all([0, 1, 2].flatMap((index) => [stackAt(driver, index, before), stackAt(driver, index, withReports)]));
    // Own servers pass and are let through; the other senders fail and are rejected.
    await untilSettled(driver, stacks, [[], [SERIES.PASS], [], [SERIES.PASS], [], [SERIES.FAIL]]);
  }, STEP_MS);

  it("lists both tables and saves the listed lines as the CSV file picked in the save dialog", async () => {
    await chooseMenuItem(driver, "Report Table");
    expect(await tableLines(driver)).toEqual(ownLines(sent[SHOWN.name]));

    await driver.findElement(By.xpath('//button[normalize-space()="CSV"]')).click();
    await saveAs(join(outside, "exports", "reports"));
    const saved = join(outside, "exports", "reports.csv");
    await driver.wait(async () => existsSync(saved), WAIT_MS);
    // Written in one request, so a file that is there is whole.
    expect(readFileSync(saved)).toEqual(csvText(sent[SHOWN.name], folders[SHOWN.name].pathProcessed));

    await chooseMenuItem(driver, "Report Table (out of config)");
    expect(await tableLines(driver)).toEqual(otherLines(sent[SHOWN.name]));
    await chooseMenuItem(driver, "Index Charts");
  }, STEP_MS);

  it("keeps more days and the window moved and resized when the window is closed", async () => {
    await driver.findElement(By.css('#inputDaysToShow option[value="60"]')).click();
    // The first save was the back link's; more days read the rows again.
    await waitForLog(home, "[saveConfiguration] finished.", 2);
    await waitForLog(home, "[readData] finish", 2);
    expect(readSettings(home).daysToShow).toBe(60);

    const [window] = await windowsOfClass("Vardeko");
    await placeWindow(window, PLACE);
    await driver.wait(async () => JSON.stringify(await windowGeometry(window)) === JSON.stringify(PLACE), WAIT_MS);
    await driver.wait(async () => (await driver.executeScript("return window.innerWidth")) === PLACE.width, WAIT_MS);

    await closeWindow();
    const states = JSON.parse(readFileSync(join(home.configFolder, ".window-state.json"), "utf8"));
    expect(states.main).toMatchObject({ ...PLACE, maximized: false, visible: true, decorated: true, fullscreen: false });
    settingsAfterFirstRun = readFileSync(settingsPath(home), "utf8");
    expect(JSON.parse(settingsAfterFirstRun).config).toMatchObject({ locale: LOCALE, daysToShow: 60 });
  }, STEP_MS);

  it("starts again where it was left: the window's place, the settings, the language and the data, without a second import", async () => {
    const banners = () => pageMessages(home).filter((m) => m.includes("Application starts")).length;
    const firstRunLines = pageMessages(home).length;
    await start();
    await waitUntilLoaded(driver);

    const [window] = await windowsOfClass("Vardeko");
    expect(await windowGeometry(window)).toEqual(PLACE);
    expect(await driver.findElement(By.css("#summary-page-header h1")).getText()).toBe("jReports");
    expect(await driver.findElement(By.id("inputDaysToShow")).getAttribute("value")).toBe("60");
    expect(readFileSync(settingsPath(home), "utf8")).toBe(settingsAfterFirstRun);
    // The store gives the domains back by name.
    const domainSelect = driver.findElement(By.css("#report-control-elements select"));
    const options = await domainSelect.findElements(By.css("option"));
    expect(await Promise.all(options.map((option) => option.getText()))).toEqual(["example.net", "example.org"]);

    // Nothing imported: the folders are as the first run left them, and the log says so.
    const secondRun = pageMessages(home).slice(firstRunLines);
    expect(banners()).toBe(2);
    expect(secondRun).toContain("[processDmarc] finished (0 reports)");
    expect(secondRun.filter((m) => m.startsWith("[doExecOne]"))).toEqual([]);
    for (const domain of DOMAINS) {
      expect(filesIn(folders[domain.name].pathSource)).toEqual([]);
      expect(filesIn(folders[domain.name].pathProcessed)).toEqual(processedAfterImport[domain.name]);
    }
    const stored = await selectRows<{ meta_report_id: string; n: number }>(
      driver,
      "SELECT meta_report_id, count(*) AS n FROM report_file WHERE policy_domain = $1 GROUP BY meta_report_id",
      [SHOWN.name],
    );
    expect(stored.map((row) => row.meta_report_id).sort()).toEqual(sent[SHOWN.name].map((_, n) => `${SHOWN.name}-${n}`).sort());
    expect(stored.every((row) => row.n === 1)).toBe(true);

    // The same rows as before the restart.
    await domainSelect.findElement(By.css(`option[value="${SHOWN.name}"]`)).click();
    await chooseMenuItem(driver, "Report Table");
    expect(await tableLines(driver)).toEqual(ownLines(sent[SHOWN.name]));
    await domainSelect.findElement(By.css(`option[value="${OTHER.name}"]`)).click();
    expect(await tableLines(driver)).toEqual(ownLines(sent[OTHER.name]));
  }, STEP_MS);

  it("brings its window in front when started again while it runs, and the later start ends with 0", async () => {
    const [main] = await windowsOfClass("Vardeko");
    const cover = await openCoveringWindow();
    try {
      expect(await eventually(() => isAbove(cover.window, main))).toBe(true);
      const logBefore = readFileSync(logFile(), "utf8");
      const second = await run(programPath, [], home.env);
      expect(second.code).toBe(0);
      expect(readFileSync(logFile(), "utf8")).toBe(logBefore);
      expect(await eventually(() => isAbove(main, cover.window))).toBe(true);
      expect(await windowsOfClass("Vardeko")).toEqual([main]);
    } finally {
      cover.close();
    }
    await closeWindow();
  }, STEP_MS);

  it("has written only lines in the host's format to its log, with no warning the journey did not cause", () => {
    const records = logRecords(readFileSync(logFile(), "utf8"));
    // The closing banner ends in line feeds of its own; no other message runs over several lines.
    const multiline = records.filter((record) => record.more.some((line) => line !== ""));
    expect(multiline).toEqual([]);

    const unexpected = records.filter(
      (record) =>
        record.level !== "INFO" &&
        !EXPECTED_WARNINGS.some((w) => record.level === "WARN" && record.source === w.source && w.message.test(record.message)),
    );
    expect(unexpected).toEqual([]);
    for (const warning of EXPECTED_WARNINGS) {
      expect(records.some((record) => record.source === warning.source && warning.message.test(record.message)), warning.why).toBe(true);
    }
    expect(readdirSync(join(home.dataFolder, "logs"))).toEqual(["vardeko.log"]);
  });
});
