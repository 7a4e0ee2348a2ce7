// The import run over real folders and the real report database of the headless host.
import { execFileSync } from "node:child_process";
import { appendFileSync, mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import JSZip from "jszip";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { MAX_EXPANDED_BYTES } from "../foundation/archive-texts";
import { MAX_TEXT_CHARS } from "./report-bounds";
import { ReportDatabase } from "./report-database";
import { ReportProcessor, type ProcessState } from "./report-processor";
import type { JsonValue, Transport } from "../host";
import { HOUR_MS, restFiles, setChangedAgo } from "../../test/file-times";
import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { archiveCases } from "../../test/report-files";
import { writeFixtures } from "../../test/report-fixtures";
import { reportXml } from "../../test/report-xml";
import { makeZip } from "../../test/zip-writer";

let host: HeadlessHost;
let sent: Recording;
// The folder, picked in the folder dialog, below which each test's source and processed folders lie.
let picked: string;

beforeAll(async () => {
  host = startHeadlessHost();
  sent = recordRequests(host.transport);
  picked = await host.pickedFolder("picked");
});
afterAll(() => host.dispose());
beforeEach(() => sent.clear());

interface Folders {
  source: string;
  processed: string;
}

function folders(files: Record<string, string | Uint8Array> = {}): Folders {
  const root = mkdtempSync(join(picked, "reports-"));
  const source = join(root, "in");
  const processed = join(root, "done");
  mkdirSync(source);
  mkdirSync(processed);
  for (const [name, content] of Object.entries(files)) writeFileSync(join(source, name), content);
  restFiles(source);
  return { source, processed };
}

const names = (folder: string) => readdirSync(folder).sort();

async function runImport({ source, processed }: Folders) {
  const processor = new ReportProcessor();
  const states: ProcessState[] = [await processor.init(source, processed)];
  while (!states[states.length - 1].finished) states.push(await processor.next());
  return { processor, states };
}

async function query(sql: string, values: JsonValue[] = []) {
  return (await ReportDatabase.obj()).select(sql, values);
}

// What the page may not do (remove rows, add a record under an id still to come) runs over a
// connection of the test's own.
const runDirectly = (sql: string) =>
  execFileSync("sqlite3", ["-bail", "-cmd", ".timeout 5000", join(host.home, ".config/com.tobrel.vardeko/vardeko.db"), sql]);

const storedIds = async (reportId: string) =>
  (await query("SELECT meta_org_name FROM report_file WHERE meta_report_id = $1", [reportId])).map((r) => r.meta_org_name);

const messages = () => sent.logLines().map((line) => [line.level, line.message]);

async function zip(entries: Record<string, string>): Promise<Uint8Array> {
  const archive = new JSZip();
  for (const [name, text] of Object.entries(entries)) archive.file(name, text);
  return archive.generateAsync({ type: "uint8array" });
}

describe("an import run", () => {
  // First in the file: the page has not opened the database yet.
  it("rejects while the database cannot be opened, and handles the same file at the next call", async () => {
    const blocked = join(host.home, ".config/com.tobrel.vardeko/vardeko.db");
    mkdirSync(blocked, { recursive: true });
    const dirs = folders({ "first.xml": reportXml({ org: "o-first", reportId: "first" }) });
    const processor = new ReportProcessor();
    await processor.init(dirs.source, dirs.processed);
    await expect(processor.next()).rejects.toBeTypeOf("string");
    expect(names(dirs.source)).toEqual(["first.xml"]);
    rmSync(blocked, { recursive: true });
    expect(await processor.next()).toEqual({ finished: true, nFiles: 1, nDone: 1 });
    expect(await storedIds("first")).toEqual(["o-first"]);
    expect(names(dirs.processed)).toEqual(["first.xml"]);
  });

  it("counts every listed file and imports only the report files, by case-sensitive suffix", async () => {
    const dirs = folders({ "a.xml": reportXml({ org: "o-abc", reportId: "abc" }), "b.txt": "text", "c.XML": reportXml({ org: "o-abc", reportId: "abc-2" }) });
    const { states } = await runImport(dirs);
    expect(states).toEqual([
      { finished: false, nFiles: 3, nDone: 0 },
      { finished: false, nFiles: 3, nDone: 1 },
      { finished: false, nFiles: 3, nDone: 2 },
      { finished: true, nFiles: 3, nDone: 3 },
    ]);
    expect(names(dirs.source)).toEqual(["b.txt", "c.XML"]);
    expect(names(dirs.processed)).toEqual(["a.xml"]);
    expect(await storedIds("abc")).toEqual(["o-abc"]);
    expect(await storedIds("abc-2")).toEqual([]);
    const path = (name: string) => join(dirs.source, name);
    expect(messages()).toEqual(
      expect.arrayContaining([
        [3, `[doExecOne] skipped not-DMARC-report file [${path("b.txt")}]`],
        [3, `[doExecOne] skipped not-DMARC-report file [${path("c.XML")}]`],
      ]),
    );
    const forA = messages().filter(([, m]) => String(m).includes("a.xml"));
    expect(forA).toEqual([
      [3, `[doExecOne] loaded [${path("a.xml")}]`],
      [3, "[doExecOne] a.xml processed"],
    ]);
  });

  it("has nothing to do in an empty folder", async () => {
    const dirs = folders();
    const processor = new ReportProcessor();
    const done = { finished: true, nFiles: 0, nDone: 0 };
    expect(await processor.init(dirs.source, dirs.processed)).toEqual(done);
    expect(await processor.next()).toEqual(done);
    expect(await processor.next()).toEqual(done);
    expect(sent.names()).toEqual(["fs|read_dir"]);
  });

  it("answers finished after the last file, and rejects an unlistable folder without changing state", async () => {
    const dirs = folders({ "one.xml": reportXml({ org: "o-once", reportId: "once" }) });
    const { processor } = await runImport(dirs);
    expect(await processor.next()).toEqual({ finished: true, nFiles: 1, nDone: 1 });
    await expect(processor.init(join(dirs.source, "missing"), dirs.processed)).rejects.toMatch(/^failed to read directory at path: /);
    expect(await processor.next()).toEqual({ finished: true, nFiles: 1, nDone: 1 });
    const fresh = new ReportProcessor();
    await expect(fresh.init(join(dirs.source, "missing"), dirs.processed)).rejects.toBeTypeOf("string");
    expect(await fresh.next()).toEqual({ finished: true, nFiles: 0, nDone: 0 });
  });

  it("stores a report that a ZIP archive holds twice once, and moves the archive", async () => {
    const text = reportXml({ org: "o-twice", reportId: "twice", records: 2 });
    const dirs = folders({ "twice.zip": await zip({ "one.xml": text, "sub/two.xml": text }) });
    await runImport(dirs);
    expect(await storedIds("twice")).toEqual(["o-twice"]);
    expect(messages()).toContainEqual([3, "Skip duplicate report : twice.zip"]);
    expect(names(dirs.processed)).toEqual(["twice.zip"]);
    const [file] = await query("SELECT id_file, file_name FROM report_file WHERE meta_report_id = 'twice'");
    expect(file.file_name).toBe("twice.zip");
    expect(await query("SELECT id_record FROM report_record WHERE id_file = $1", [file.id_file])).toEqual([
      { id_record: 1 },
      { id_record: 2 },
    ]);
  });

  it("leaves a ZIP archive without report entries in place at every run", async () => {
    const dirs = folders({ "none.zip": await zip({ "readme.txt": "x", "REPORT.XML": reportXml({ org: "o", reportId: "upper" }) }) });
    for (let run = 0; run < 2; run++) {
      sent.clear();
      const { processor } = await runImport(dirs);
      expect(messages()).toContainEqual([3, "[doExecOne] no files detected in the compressed file none.zip"]);
      expect(processor.errors).toEqual([]);
      expect(names(dirs.source)).toEqual(["none.zip"]);
    }
  });

  it.each([
    ["bad.xml.gz", "no gzip here", "."],
    ["huge.xml", " ".repeat(MAX_EXPANDED_BYTES + 1), `failed to read file as text at path: .* with error: ${escape(`the file holds more than ${MAX_EXPANDED_BYTES} bytes`)}`],
  ])("leaves %s, which cannot be loaded, in place with its problem", async (file, content, error) => {
    const dirs = folders({ [file]: content });
    const path = join(dirs.source, file);
    const { processor } = await runImport(dirs);
    const problem = `Error in loading report file [${path}] : `;
    expect(messages()).toContainEqual([4, expect.stringMatching(`^\\[doExecOne\\] Problem on ${escape(file)} : ${escape(problem)}${error}`)]);
    expect(processor.errors).toEqual([{ path, stage: "loading", message: expect.stringMatching(`^${escape(`(error in loading) ${problem}`)}${error}`) }]);
    expect(names(dirs.source)).toEqual([file]);
  }, 60_000);

  const tooLong = (where: string) => `${where} is longer than ${MAX_TEXT_CHARS} characters, far longer than any receiver writes`;
  it.each([
    ["an organisation's name at the bound", reportXml({ org: "o".repeat(MAX_TEXT_CHARS), reportId: "long-ok" }), undefined],
    ["an organisation's name past it", reportXml({ org: "o".repeat(MAX_TEXT_CHARS + 1), reportId: "long-org" }), tooLong("the report's meta_org_name")],
    [
      "a record's source address past it",
      reportXml({ org: "o", reportId: "long-ip", records: 2 }).replace("10.0.0.1", "1".repeat(MAX_TEXT_CHARS + 1)),
      tooLong("the row_source_ip of record 2"),
    ],
  ])("stores a report with %s, or refuses it as broken; its file is moved", async (_, text, refusal) => {
    const dirs = folders({ "long.xml": text });
    const { processor } = await runImport(dirs);
    expect(names(dirs.processed)).toEqual(["long.xml"]);
    const reportId = /<report_id>(.*)<\/report_id>/.exec(text)![1];
    if (refusal === undefined) {
      expect(processor.errors).toEqual([]);
      expect(await storedIds(reportId)).toHaveLength(1);
      return;
    }
    expect(messages()).toContainEqual([4, `[doExecOne] Error in parsing long.xml : ${refusal}`]);
    expect(processor.errors).toEqual([{ path: join(dirs.source, "long.xml"), stage: "parsing", message: `(error in parsing) ${refusal}` }]);
    expect(await storedIds(reportId)).toEqual([]);
  });

  it("writes the control characters of names escaped in its log lines", async () => {
    const forged = "[2026-01-01][00:00:00][INFO][webview::unknown] [doExecOne] forged.xml processed";
    const name = `a\n${forged}\r.zip`;
    const entry = "r\u001b[2J\u2028.xml";
    const dirs = folders({ [name]: makeZip([{ name: entry, content: reportXml({ org: "o-escaped", reportId: "escaped" }) }]) });
    await runImport(dirs);
    const escapedName = `a\\n${forged}\\r.zip`;
    expect(messages()).toEqual([
      [3, "[expandZippedTexts] expands file [r\\u001b[2J\\u2028.xml]"],
      [3, `[doExecOne] loaded [${join(dirs.source, escapedName)}]`],
      [3, `[doExecOne] ${escapedName} processed`],
    ]);
    expect(names(dirs.processed)).toEqual([name]);
    expect(await query("SELECT file_name FROM report_file WHERE meta_report_id = 'escaped'")).toEqual([{ file_name: name }]);
  });

  it("moves a report file that is not well-formed, storing nothing", async () => {
    const dirs = folders({ "empty.xml": "" });
    const { processor } = await runImport(dirs);
    const [warning] = messages().filter(([level]) => level === 4);
    expect(warning[1]).toMatch(/^\[doExecOne\] Error in parsing empty\.xml : \S/);
    expect(processor.errors).toEqual([
      { path: join(dirs.source, "empty.xml"), stage: "parsing", message: `(error in parsing) ${String(warning[1]).split(" : ")[1]}` },
    ]);
    expect(names(dirs.processed)).toEqual(["empty.xml"]);
    expect(await query("SELECT * FROM report_file WHERE file_name = 'empty.xml'")).toEqual([]);
  });

  it("tells reports apart by organisation and id", async () => {
    await runImport(folders({ "a.xml": reportXml({ org: "A", reportId: "shared" }) }));
    const again = folders({ "a.xml": reportXml({ org: "A", reportId: "shared" }), "b.xml": reportXml({ org: "B", reportId: "shared" }) });
    await runImport(again);
    expect((await storedIds("shared")).sort()).toEqual(["A", "B"]);
    expect(names(again.processed)).toEqual(["a.xml", "b.xml"]);
  });

  it("stores a report without an id again when its file is put back", async () => {
    const dirs = folders({ "nameless.xml": reportXml({ org: "o-nameless" }) });
    await runImport(dirs);
    renameSync(join(dirs.processed, "nameless.xml"), join(dirs.source, "nameless.xml"));
    await runImport(dirs);
    const stored = await query("SELECT meta_report_id FROM report_file WHERE meta_org_name = 'o-nameless'");
    expect(stored).toEqual([{ meta_report_id: null }, { meta_report_id: null }]);
  });

  it("keeps a file that cannot be moved, and moves it at the next run without storing it again", async () => {
    const dirs = folders({ "late.xml": reportXml({ org: "o-late", reportId: "late" }) });
    rmSync(dirs.processed, { recursive: true });
    const path = join(dirs.source, "late.xml");
    const target = join(dirs.processed, "late.xml");
    const { processor } = await runImport(dirs);
    const [warning] = messages().filter(([level]) => level === 4);
    expect(warning[1]).toMatch(new RegExp(`^${escape(`[doExecOne] Error in moving ${path} to ${target} : failed to rename`)}`));
    const moveError = String(warning[1]).slice(`[doExecOne] Error in moving ${path} to ${target} : `.length);
    expect(processor.errors).toEqual([{ path, stage: "moving", message: `(error in moving) ${path} to ${target} : ${moveError}` }]);
    expect(names(dirs.source)).toEqual(["late.xml"]);
    expect(await storedIds("late")).toEqual(["o-late"]);

    mkdirSync(dirs.processed);
    sent.clear();
    await runImport(dirs);
    expect(messages()).toEqual([
      [3, `[doExecOne] loaded [${path}]`],
      [3, "Skip duplicate report : late.xml"],
      [3, "[doExecOne] late.xml processed"],
    ]);
    expect(names(dirs.processed)).toEqual(["late.xml"]);
    expect(await storedIds("late")).toEqual(["o-late"]);
  });

  it("reports a file that is gone at its turn as not found and counts it", async () => {
    const dirs = folders({ "gone.xml": reportXml({ org: "o-gone", reportId: "gone" }) });
    const path = join(dirs.source, "gone.xml");
    const processor = new ReportProcessor();
    await processor.init(dirs.source, dirs.processed);
    rmSync(path);
    expect(await processor.next()).toEqual({ finished: true, nFiles: 1, nDone: 1 });
    expect(messages()).toEqual([
      [3, `[doExecOne] loaded [${path}]`],
      [4, `[doExecOne] Problem on gone.xml : Report file [${path}] not found`],
    ]);
    expect(processor.errors).toEqual([{ path, stage: "loading", message: `(error in loading) Report file [${path}] not found` }]);
  });

  it("rolls a report back when one of its records cannot be stored, and keeps its file for the next run", async () => {
    // A stray record that another program left under the id the second report will get makes that
    // report's second record clash.
    const [sequence] = await query("SELECT seq FROM sqlite_sequence WHERE name = 'report_file'");
    const clashId = Number(sequence?.seq ?? 0) + 2;
    runDirectly(`INSERT INTO report_record (id_file, id_record) VALUES (${clashId}, 2)`);
    const sound = { name: "sound.xml", content: reportXml({ org: "o-clash", reportId: "clash-sound" }) };
    const clashing = { name: "clash.xml", content: reportXml({ org: "o-clash", reportId: "clash", records: 3 }) };
    const dirs = folders({ "clash.zip": makeZip([sound, clashing]) });
    sent.clear();
    const { processor } = await runImport(dirs);

    const error = "error returned from database: (code: 1555) UNIQUE constraint failed: report_record.id_file, report_record.id_record";
    expect(messages().filter(([level]) => level === 4)).toEqual([
      [4, `[transaction] Error : ${error}`],
      [4, `[doExecOne] Error in inserting clash.zip into database : ${error}`],
      [4, "[doExecOne] clash.zip stays in its folder: 1 of its reports could not be stored"],
    ]);
    const path = join(dirs.source, "clash.zip");
    expect(processor.errors).toEqual([{ path, stage: "inserting", message: `(error in inserting to DB) ${error}` }]);
    expect(await storedIds("clash")).toEqual([]);
    expect(await storedIds("clash-sound")).toEqual(["o-clash"]);
    expect(await query("SELECT id_record FROM report_record WHERE id_file = $1", [clashId])).toEqual([{ id_record: 2 }]);
    expect([names(dirs.source), names(dirs.processed)]).toEqual([["clash.zip"], []]);

    // Once the database takes it, the next run stores the refused report, finds the other stored,
    // and moves the file.
    runDirectly(`DELETE FROM report_record WHERE id_file = ${clashId}`);
    await runImport(dirs);
    expect(await storedIds("clash")).toEqual(["o-clash"]);
    expect(await storedIds("clash-sound")).toEqual(["o-clash"]);
    expect([names(dirs.source), names(dirs.processed)]).toEqual([[], ["clash.zip"]]);
  });

  it("imports the report fixtures as their contents say", async () => {
    const dirs = folders();
    writeFixtures(dirs.source);
    const all = names(dirs.source);
    const { processor } = await runImport(dirs);

    const staying = ["NOTICE", "NOTICE.md", "empty.txt", "notes.txt", "notes.zip"];
    expect(names(dirs.source)).toEqual(staying);
    expect(names(dirs.processed)).toEqual(all.filter((name) => !staying.includes(name)));
    const notWellFormed = ["bad.xml", "bad.zip", "kestrel.xml.gz.gz", "notes.txt.gz"];
    expect(processor.errors.map((e) => e.path.slice(dirs.source.length + 1)).sort()).toEqual(notWellFormed);
    expect(processor.errors.every((e) => e.message.startsWith("(error in parsing) "))).toBe(true);

    const stored = await query(
      "SELECT f.file_name, f.meta_org_name, f.meta_report_id, f.meta_begin, f.policy_sp, count(r.id_record) AS n " +
        "FROM report_file AS f LEFT JOIN report_record AS r ON r.id_file = f.id_file " +
        "WHERE f.file_name IN (SELECT value FROM json_each($1)) GROUP BY f.id_file ORDER BY f.meta_org_name",
      [JSON.stringify(all)],
    );
    const [kestrel, lantern, tidepool] = stored;
    expect(stored).toHaveLength(3);
    expect(tidepool).toMatchObject({
      meta_org_name: "mx2.tidepool.example",
      meta_report_id: "3f9c$1b2e=9a7d@mx2.tidepool.example",
      meta_begin: 1718236800,
      policy_sp: "",
      n: 1,
    });
    expect(tidepool.file_name).toMatch(/^mx2\.tidepool\.example!harbour\.example!1718236800!1718323200\.xml(\.gz)?$/);
    expect(lantern).toMatchObject({ meta_org_name: "lantern.example", meta_report_id: "80417723395061129954", n: 2 });
    expect(lantern.file_name).toMatch(/^lantern\.example!harbour\.example!1718323200!1718409599\.(xml|zip)$/);
    // Every kestrel report carries the same organisation and id, so only the first listed is stored.
    expect(kestrel).toMatchObject({ meta_org_name: "Kestrel Mail Ltd.", meta_report_id: "kestrel-2024-0611-07" });
    expect(["kestrel.xml", "kestrel.xml.gz", "kestrel.xml.zip", "kestrel-resent.xml", "kestrel-blank-values.xml"]).toContain(kestrel.file_name);
    expect(messages().filter(([, m]) => String(m).startsWith("Skip duplicate report : "))).toHaveLength(6);
  });
});

describe("a report file that may still be arriving", () => {
  const whole = reportXml({ org: "o-arriving", reportId: "arriving" });
  const half = whole.slice(0, whole.length / 2);
  const firstHalf = (bytes: Uint8Array) => bytes.subarray(0, bytes.length / 2);
  const archive = (file: string) => archiveCases.find((c) => c.file === file)!.bytes();
  type Fate = "left as arriving" | "given up as broken" | "left as unreadable" | "stored and moved";
  const SECOND = 1000;

  it.each<[string, string | Uint8Array, number, Fate]>([
    ["half.xml", half, 0, "left as arriving"],
    ["half.xml", half, 5 * SECOND, "left as arriving"],
    ["half.xml", half, 11 * SECOND, "given up as broken"],
    ["half.xml", half, HOUR_MS, "given up as broken"],
    ["half.xml", half, -HOUR_MS, "given up as broken"],
    ["half.xml.gz", firstHalf(gzipSync(whole)), 0, "left as arriving"],
    ["empty.xml.gz", "", 0, "left as arriving"],
    ["half.xml.gz", firstHalf(gzipSync(whole)), HOUR_MS, "left as unreadable"],
    ["half.zip", firstHalf(makeZip([{ name: "r.xml", content: whole }])), 0, "left as arriving"],
    ["crc.xml.gz", archive("crc.xml.gz"), 0, "left as unreadable"],
    ["doctype.xml", `<!DOCTYPE feedback>${whole}`, 0, "given up as broken"],
    ["whole.xml", whole, 0, "stored and moved"],
  ])("%s changed %d ms before the run: %s", async (file, content, ago, fate) => {
    const dirs = folders();
    const path = join(dirs.source, file);
    writeFileSync(path, content);
    setChangedAgo(path, ago);
    const before = (await storedIds("arriving")).length;
    const { processor } = await runImport(dirs);

    const where = fate === "given up as broken" || fate === "stored and moved" ? dirs.processed : dirs.source;
    expect(names(where)).toEqual([file]);
    const stages = { "left as arriving": [], "given up as broken": ["parsing"], "left as unreadable": ["loading"], "stored and moved": [] };
    expect(processor.errors.map((error) => error.stage)).toEqual(stages[fate]);
    const arriving = [3, `[doExecOne] ${file} stays in its folder: it is still being written`];
    if (fate === "left as arriving") expect(messages()).toContainEqual(arriving);
    else expect(messages()).not.toContainEqual(arriving);
    expect((await storedIds("arriving")).length - before).toBe(fate === "stored and moved" ? 1 : 0);
  });

  it("leaves a file that changed while it was handled, and moves it at the next run, its report found stored", async () => {
    const dirs = folders({ "growing.zip": makeZip([{ name: "r.xml", content: reportXml({ org: "o-growing", reportId: "growing" }) }]) });
    const path = join(dirs.source, "growing.zip");
    // The writer adds to the file after the page has read it, before it is moved.
    let stats = 0;
    const writer: Transport = {
      invoke(name, request) {
        if (name === "fs|stat" && ++stats === 2) appendFileSync(path, "more");
        return host.transport.invoke(name, request);
      },
    };
    sent = recordRequests(writer);
    try {
      await runImport(dirs);
      expect(messages()).toContainEqual([3, "[doExecOne] growing.zip stays in its folder: it changed while it was handled"]);
    } finally {
      sent = recordRequests(host.transport);
    }
    expect(stats).toBe(2);
    expect(await storedIds("growing")).toEqual(["o-growing"]);
    expect([names(dirs.source), names(dirs.processed)]).toEqual([["growing.zip"], []]);

    sent.clear();
    await runImport(dirs);
    expect(messages()).toEqual([
      [3, "[expandZippedTexts] expands file [r.xml]"],
      [3, `[doExecOne] loaded [${path}]`],
      [3, "Skip duplicate report : growing.zip"],
      [3, "[doExecOne] growing.zip processed"],
    ]);
    expect([names(dirs.source), names(dirs.processed)]).toEqual([[], ["growing.zip"]]);
  });
});

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}
