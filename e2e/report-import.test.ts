// The page's import run in the program's own web view: each report file that once broke it, a folder
// of a few hundred mixed files, damaged archives at the program's start, and a window that still
// closes while a hostile file is handled.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import type { WebDriver } from "selenium-webdriver";
import { beforeAll, describe, expect, it } from "vitest";

import { MAX_EXPANDED_BYTES } from "../web/src/foundation/archive-texts";
import {
  MAX_REPORT_MARKUP,
  MAX_REPORT_RECORDS,
  MAX_TEXT_CHARS,
  TOO_MANY_RECORDS,
  TOO_MUCH_MARKUP,
} from "../web/src/report/report-bounds";
import { DOCUMENT_TYPE_REFUSED } from "../web/src/report/report-parser";
import { notValidIn, unknownEncoding } from "../web/src/foundation/report-encoding";
import { declaredReportXml, encodedReportBytes, encodedReports, type EncodedReport } from "../web/test/report-encodings";
import { archiveCases, BOM, nestedEntities, TOO_LARGE } from "../web/test/report-files";
import { reportXml } from "../web/test/report-xml";
import { makeZip } from "../web/test/zip-writer";
import { askToClose, eventually, windowsOfClass } from "./desktop";
import { homePerTest, programPerSuite, startProgram, type TempHome } from "./harness";
import { inPage, injectImportModules } from "./import-modules";
import { domainFolders, filesIn, restFiles, writeReports } from "./report-folders";
import { grantFolders } from "./scope-file";
import { writeSettings } from "./settings-file";
import { pageLog, waitForLog, waitUntilLoaded } from "./summary-page";

type Files = Record<string, string | Uint8Array>;

interface Folders {
  source: string;
  processed: string;
}

let folderCount = 0;

// The folder of the home, picked in the folder dialog before the program starts, below which the
// tests' folders lie.
const pickedIn = (home: TempHome) => join(home.path, "picked");
const pickFolder = (home: TempHome) => grantFolders(home, [pickedIn(home)]);

function folders(home: TempHome, files: Files): Folders {
  const root = join(pickedIn(home), `import-${++folderCount}`);
  const source = join(root, "in");
  const processed = join(root, "done");
  mkdirSync(source, { recursive: true });
  mkdirSync(processed);
  for (const [name, content] of Object.entries(files)) writeFileSync(join(source, name), content);
  restFiles(source);
  return { source, processed };
}

const names = (folder: string) => readdirSync(folder).sort();

interface RunOutcome {
  errors: { path: string; message: string }[];
  nDone: number;
}

// One whole run of a processor, as the summary page drives it.
const runImport = (driver: WebDriver, { source, processed }: Folders) =>
  inPage<RunOutcome>(
    driver,
    `const processor = new modules.ReportProcessor();
     let state = await processor.init(args[0], args[1]);
     while (!state.finished) state = await processor.next();
     return { errors: processor.errors, nDone: state.nDone };`,
    source,
    processed,
  );

// Every stored report id with the count of its copies, and the organisation it came from.
const storedReports = (driver: WebDriver) =>
  inPage<{ meta_report_id: string; meta_org_name: string; copies: number }[]>(
    driver,
    `const db = await modules.ReportDatabase.obj();
     return db.select("SELECT meta_report_id, meta_org_name, count(*) AS copies FROM report_file GROUP BY meta_report_id, meta_org_name ORDER BY meta_report_id", []);`,
  );

const report = (reportId: string) => reportXml({ org: "Receiver", reportId });
const halves = (text: string) => [text.slice(0, text.length / 2), text.slice(text.length / 2)];
const archive = (name: string) => archiveCases.find((c) => c.file === name)!.bytes();
const invalidUtf8Report = (reportId: string) => {
  const [before, after] = report(reportId).split("Receiver");
  return Buffer.concat([Buffer.from(before), Buffer.from([0xff]), Buffer.from(after)]);
};

const [latin1, windows1252, utf16le] = encodedReports;
const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const unreadable = (file: string, failure: string) =>
  new RegExp(`^\\(error in loading\\) Error in loading report file \\[.*${escaped(file)}\\] : .*${escaped(failure)}`);

interface FaultCase {
  name: string;
  file: string;
  content: () => string | Uint8Array;
  stored: string[];
  moved: boolean;
  error?: RegExp;
}

const faultCases: FaultCase[] = [
  { name: "a plain report behind a byte-order mark", file: "bom.xml", content: () => BOM + report("bom-xml"), stored: ["bom-xml"], moved: true },
  {
    name: "a ZIP entry behind a byte-order mark",
    file: "bom.zip",
    content: () => makeZip([{ name: "r.xml", content: BOM + report("bom-zip") }]),
    stored: ["bom-zip"],
    moved: true,
  },
  { name: "a gzip report behind a byte-order mark", file: "bom.xml.gz", content: () => gzipSync(BOM + report("bom-gz")), stored: ["bom-gz"], moved: true },
  {
    name: "nested entity definitions",
    file: "entities.xml",
    content: nestedEntities,
    stored: [],
    moved: true,
    error: new RegExp(`^\\(error in parsing\\) ${DOCUMENT_TYPE_REFUSED}$`),
  },
  {
    name: "a gzip bomb",
    file: "bomb.xml.gz",
    content: () => archive("bomb.xml.gz"),
    stored: [],
    moved: false,
    error: new RegExp(`^\\(error in loading\\) Error in loading report file \\[.*bomb\\.xml\\.gz\\] : \\[Error\\] ${TOO_LARGE.source}`),
  },
  {
    name: "a ZIP entry that holds far more than it states",
    file: "states-little.zip",
    content: () => archive("states-little.zip"),
    stored: [],
    moved: false,
    error: /^\(error in loading\) .*another size than the 1000 bytes it states/,
  },
  {
    name: "a ZIP of two entries of one name",
    file: "twins.zip",
    content: () => makeZip(["twin-1", "twin-2"].map((id) => ({ name: "report.xml", content: report(id) }))),
    stored: ["twin-1", "twin-2"],
    moved: true,
  },
  { name: "a gzip report of invalid UTF-8", file: "invalid.xml.gz", content: () => gzipSync(invalidUtf8Report("invalid-gz")), stored: ["invalid-gz"], moved: true },
  {
    name: "a gzip report in two members",
    file: "members.xml.gz",
    content: () => Buffer.concat(halves(report("gz-members")).map((half) => gzipSync(half))),
    stored: ["gz-members"],
    moved: true,
  },
  {
    name: "a gzip report with a mail gateway's text after its stream",
    file: "footer.xml.gz",
    content: () => Buffer.concat([gzipSync(report("gz-footer")), Buffer.from("\r\n--\r\nScanned by the mail gateway\r\n")]),
    stored: ["gz-footer"],
    moved: true,
  },
  {
    name: "a ZIP archive behind other bytes",
    file: "prefixed.zip",
    content: () => Buffer.concat([Buffer.from("MZ self-extractor stub\n"), makeZip([{ name: "r.xml", content: report("zip-prefixed") }])]),
    stored: ["zip-prefixed"],
    moved: true,
  },
  {
    name: "a plain report past the size limit of one report file",
    file: "huge.xml",
    content: () => " ".repeat(MAX_EXPANDED_BYTES + 1),
    stored: [],
    moved: false,
    error: new RegExp(`^\\(error in loading\\) .* with error: the file holds more than ${MAX_EXPANDED_BYTES} bytes`),
  },
  {
    name: "a small gzip report whose organisation's name is 30 MB",
    file: "long-org.xml.gz",
    content: () => gzipSync(reportXml({ org: "o".repeat(30 * 1024 * 1024), reportId: "long-org" })),
    stored: [],
    moved: true,
    error: new RegExp(`^\\(error in parsing\\) the report's meta_org_name is longer than ${MAX_TEXT_CHARS} characters`),
  },
  {
    name: "a report of more records than one may hold",
    file: "records.xml",
    content: () => reportXml({ org: "Receiver", reportId: "too-many", records: MAX_REPORT_RECORDS + 1 }),
    stored: [],
    moved: true,
    error: new RegExp(`^\\(error in parsing\\) ${TOO_MANY_RECORDS}$`),
  },
  {
    name: "a report of more markup than one may hold",
    file: "markup.xml",
    content: () => `<feedback>${"<a/>".repeat(MAX_REPORT_MARKUP)}</feedback>`,
    stored: [],
    moved: true,
    error: new RegExp(`^\\(error in parsing\\) ${TOO_MUCH_MARKUP}$`),
  },
  {
    name: "a report at the bounds of records and of a value's length",
    file: "at-bounds.xml",
    content: () => reportXml({ org: "o".repeat(MAX_TEXT_CHARS), reportId: "at-bounds", records: MAX_REPORT_RECORDS }),
    stored: ["at-bounds"],
    moved: true,
  },
  {
    name: "a plain report of invalid UTF-8, which the host does not read as text",
    file: "invalid.xml",
    content: () => invalidUtf8Report("invalid-xml"),
    stored: [],
    moved: false,
    error: /^\(error in loading\) Error in loading report file/,
  },
  {
    name: "a plain report in an encoding the decoder does not know",
    file: "unknown-encoding.xml",
    content: () => latin1.encode(declaredReportXml("x-vardeko-7", latin1.org, "unknown-encoding")),
    stored: [],
    moved: false,
    error: unreadable("unknown-encoding.xml", unknownEncoding("x-vardeko-7")),
  },
  {
    name: "a gzip report of UTF-16 with an unpaired surrogate",
    file: "surrogate.xml.gz",
    content: () => gzipSync(utf16le.encode(declaredReportXml("UTF-16", "\ud800", "surrogate"))),
    stored: [],
    moved: false,
    error: unreadable("surrogate.xml.gz", notValidIn("UTF-16LE")),
  },
];

// Each encoding in each kind of report file, and UTF-8 holding the same characters.
const FILE_KINDS: Record<string, (bytes: Uint8Array) => Uint8Array> = {
  ".xml": (bytes) => bytes,
  ".xml.gz": (bytes) => gzipSync(bytes),
  ".zip": (bytes) => makeZip([{ name: "report.xml", content: bytes }]),
};
const utf8Report: EncodedReport = { encoding: "UTF-8", declared: "UTF-8", org: windows1252.org, encode: (text) => Buffer.from(text) };
const encodingCases = [...encodedReports, utf8Report].flatMap((report) =>
  Object.keys(FILE_KINDS).map((suffix) => ({ ...report, suffix, label: `${report.encoding} in a ${suffix} file` })),
);

describe("importing report files in the web view", () => {
  const suite = programPerSuite(pickFolder);
  beforeAll(() => injectImportModules(suite.driver));

  it.each(faultCases)("imports $name by the rules", async ({ file, content, stored, moved, error }) => {
    const dirs = folders(suite.home, { [file]: content() });
    const before = await storedReports(suite.driver);
    const { errors } = await runImport(suite.driver, dirs);
    const added = (await storedReports(suite.driver)).filter((row) => !before.some((old) => old.meta_report_id === row.meta_report_id));
    expect(added.map((row) => [row.meta_report_id, row.copies])).toEqual(stored.map((id) => [id, 1]));
    expect([names(dirs.source), names(dirs.processed)]).toEqual(moved ? [[], [file]] : [[file], []]);
    expect(errors.map((e) => e.message)).toEqual(error ? [expect.stringMatching(error)] : []);
  });

  it.each(encodingCases)("stores a report in $label with the characters it holds, and moves it", async (report) => {
    const reportId = `encoded-${report.encoding}${report.suffix}`;
    const file = `report${report.suffix}`;
    const dirs = folders(suite.home, { [file]: FILE_KINDS[report.suffix](encodedReportBytes(report, reportId)) });
    const { errors } = await runImport(suite.driver, dirs);
    const stored = (await storedReports(suite.driver)).filter((row) => row.meta_report_id === reportId);
    expect(stored).toEqual([{ meta_report_id: reportId, meta_org_name: report.org, copies: 1 }]);
    expect([names(dirs.source), names(dirs.processed), errors]).toEqual([[], [file], []]);
  });

  it("writes a file name's line feed escaped in the log, so that the name forges no line of its own", async () => {
    const forged = "[2026-01-01][00:00:00][INFO][webview::unknown] [doExecOne] forged.xml processed";
    const dirs = folders(suite.home, { [`lf\n${forged}.xml`]: report("lf-name") });
    await runImport(suite.driver, dirs);
    const log = () => readFileSync(join(suite.home.dataFolder, "logs", "vardeko.log"), "utf8");
    expect(await eventually(async () => log().includes(`[doExecOne] lf\\n${forged}.xml processed`))).toBe(true);
    expect(log().split("\n").filter((line) => line.startsWith(forged))).toEqual([]);
  });

  it("imports a folder of a few hundred mixed files, each report once, and nothing new the second time", async () => {
    const { files, storedIds, staying } = mixedFolder();
    const dirs = folders(suite.home, files);
    const before = new Set((await storedReports(suite.driver)).map((row) => row.meta_report_id));

    const first = await runImport(suite.driver, dirs);
    expect(first.nDone).toBe(Object.keys(files).length);
    const afterFirst = (await storedReports(suite.driver)).filter((row) => !before.has(row.meta_report_id));
    expect(afterFirst.map((row) => row.meta_report_id).sort()).toEqual([...storedIds].sort());
    expect(afterFirst.every((row) => row.copies === 1)).toBe(true);
    expect(names(dirs.source)).toEqual([...staying].sort());
    expect(names(dirs.processed)).toEqual(Object.keys(files).filter((name) => !staying.includes(name)).sort());

    // What was moved comes back, as a user may put it back; what stayed is tried again.
    for (const name of names(dirs.processed)) writeFileSync(join(dirs.source, name), files[name]);
    await runImport(suite.driver, dirs);
    const afterSecond = (await storedReports(suite.driver)).filter((row) => !before.has(row.meta_report_id));
    expect(afterSecond).toEqual(afterFirst);
  });
});

// A few hundred files of every kind; the reports that must be stored, and the files that must stay.
function mixedFolder(): { files: Files; storedIds: Set<string>; staying: string[] } {
  const files: Files = {};
  const storedIds = new Set<string>();
  const staying: string[] = [];
  const add = (name: string, content: string | Uint8Array, { stores = [] as string[], stays = false } = {}) => {
    files[name] = content;
    stores.forEach((id) => storedIds.add(id));
    if (stays) staying.push(name);
  };
  for (let n = 0; n < 60; n++) {
    add(`plain-${n}.xml`, (n % 3 === 0 ? BOM : "") + report(`plain-${n}`), { stores: [`plain-${n}`] });
    add(`gzip-${n}.xml.gz`, gzipSync((n % 4 === 0 ? BOM : "") + report(`gzip-${n}`)), { stores: [`gzip-${n}`] });
    // The same report as a plain file sent again: found as stored, and moved.
    if (n % 5 === 0) add(`again-${n}.xml`, report(`plain-${n}`));
  }
  for (let n = 0; n < 40; n++) {
    const ids = [`zip-${n}-a`, `zip-${n}-b`];
    add(`zip-${n}.zip`, makeZip(ids.map((id) => ({ name: n % 2 ? "report.xml" : `${id}.xml`, content: BOM + report(id) }))), { stores: ids });
  }
  for (let n = 0; n < 20; n++) {
    add(`broken-${n}.xml`, report(`broken-${n}`).slice(0, -5));
    add(`entities-${n}.xml`, nestedEntities());
    add(`notes-${n}.txt`, "not a report", { stays: true });
    add(`empty-${n}.zip`, makeZip([{ name: "readme.txt", content: "no report" }]), { stays: true });
    add(`no-gzip-${n}.gz`, report(`no-gzip-${n}`), { stays: true });
  }
  const heavy = ["bomb.xml.gz", "states-much.zip", "states-little.zip", "together.zip"];
  for (const name of heavy) add(`hostile-${name}`, archive(name), { stays: true });
  return { files, storedIds, staying };
}

describe("damaged archives when the program opens", () => {
  const run = homePerTest();

  it("leaves each .gz and .zip whose checksum does not match in the source folder and logs why", async () => {
    const folders = domainFolders(run.home);
    const [sound] = writeReports(folders.pathSource, 1);
    const damaged = ["crc.xml.gz", "length.xml.gz", "crc-footer.xml.gz", "crc.zip"];
    for (const file of damaged) writeFileSync(join(folders.pathSource, file), archive(file));
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);
    await waitForLog(run.home, "[processDmarc] finished (5 reports)");

    expect(filesIn(folders.pathSource)).toEqual([...damaged].sort());
    expect(filesIn(folders.pathProcessed)).toEqual([`${sound}.xml`]);
    const problems = pageLog(run.home).filter((line) => line.level === "WARN" && line.message.startsWith("[doExecOne] Problem on "));
    const mismatch: Record<string, RegExp> = {
      "crc.xml.gz": /crc32 mismatch in gzip member/,
      "length.xml.gz": /length mismatch in gzip member/,
      "crc-footer.xml.gz": /crc32 mismatch in gzip member/,
      "crc.zip": /crc32 mismatch in zip entry r\.xml/,
    };
    for (const file of damaged) {
      expect(problems.filter((line) => line.message.startsWith(`[doExecOne] Problem on ${file} : `)).map((line) => line.message)).toEqual([
        expect.stringMatching(mismatch[file]),
      ]);
    }
  });
});

// A page blocked by a file holds the close for as long as the file takes: seconds to minutes before
// these files were bounded. The host closes a window whose page does not take its close request
// within 5 s, and says so in the log; a page that stays responsive takes it itself, however slow the
// machine is, so the test waits for the program to end and then reads who closed the window.
const STUCK_PAGE_WARNING = "the page did not take the close request";
describe("closing the window while a hostile file is handled", () => {
  const run = homePerTest();

  // 64 MB of empty elements, which the web view's parser took a minute and 3.4 GB for.
  const hostileFiles: Record<string, () => string | Uint8Array> = {
    "entities.xml": nestedEntities,
    "bomb.xml.gz": () => archive("bomb.xml.gz"),
    "together.zip": () => archive("together.zip"),
    "markup.xml": () => `<feedback>${"<a/>".repeat(16_000_000)}</feedback>`,
  };

  it.each(Object.keys(hostileFiles))("closes while %s is imported", async (file) => {
    pickFolder(run.home);
    run.program = await startProgram(run.home, { recordExitCode: true });
    const { driver } = run.program;
    await injectImportModules(driver);
    const [window] = await windowsOfClass("Vardeko");
    const dirs = folders(run.home, { [file]: hostileFiles[file]() });
    // Started, not awaited: the close request comes while the file is handled.
    await driver.executeScript(
      `const processor = new window.__vardekoImport.ReportProcessor();
       processor.init(arguments[0], arguments[1]).then(() => processor.next());`,
      dirs.source,
      dirs.processed,
    );
    await askToClose(window);
    expect(await run.program.exitCode()).toBe(0);
    expect(readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8")).not.toContain(STUCK_PAGE_WARNING);
  });
});
