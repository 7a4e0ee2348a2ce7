// The summary page's import run over real folders and the real report database of the headless host.
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { reportXml } from "../../test/report-xml";
import type { DomainConfig } from "../foundation/domain-config";
import type { Transport } from "../host";
import { ReportDatabase } from "../report/report-database";
import type { ProcessState } from "../report/report-processor";
import { DmarcImport } from "./dmarc-import";

let host: HeadlessHost;
let sent: Recording;
// Called with every log line on its way to the host, before it is sent.
let onLogLine: (message: string) => void = () => undefined;

// The folder, picked in the folder dialog, below which each domain's folders lie.
let picked: string;

beforeAll(async () => {
  host = startHeadlessHost();
  picked = await host.pickedFolder("picked");
  const watching: Transport = {
    invoke(name, request) {
      if (name === "log|write") onLogLine((request.args as { message: string }).message);
      return host.transport.invoke(name, request);
    },
  };
  sent = recordRequests(watching);
});
afterAll(() => host.dispose());
beforeEach(() => {
  sent.clear();
  onLogLine = () => undefined;
});

let reportNumber = 0;

/** A domain's two folders, its source holding `reports` report files and the other entries given. */
function domainFolders(reports: number, others: Record<string, string> = {}): DomainConfig {
  const root = mkdtempSync(join(picked, "domain-"));
  const pathSource = join(root, "in");
  const pathProcessed = join(root, "done");
  mkdirSync(pathSource);
  mkdirSync(pathProcessed);
  for (let n = 0; n < reports; n++) {
    const reportId = `import-${++reportNumber}`;
    writeFileSync(join(pathSource, `${reportId}.xml`), reportXml({ org: "org.example", reportId }));
  }
  for (const [name, text] of Object.entries(others)) writeFileSync(join(pathSource, name), text);
  return { pathSource, pathProcessed, serverAddresses: "192.0.2.1" };
}

const files = (folder: string) => readdirSync(folder).sort();
const messages = () => sent.logLines().map((line) => line.message);
const runLines = () => messages().filter((message) => message.startsWith("[processDmarc]"));

function recordProgress() {
  const progress: [string, number, number][] = [];
  const show = (domain: string, state: ProcessState) => progress.push([domain, state.nDone, state.nFiles]);
  return { progress, show };
}

async function storedIds(ids: string[]): Promise<string[]> {
  const db = await ReportDatabase.obj();
  const markers = ids.map((_, n) => `$${n + 1}`).join(",");
  const rows = await db.select<{ meta_report_id: string }>(`SELECT meta_report_id FROM report_file WHERE meta_report_id IN (${markers})`, ids);
  return rows.map((row) => row.meta_report_id).sort();
}

describe("the summary page's import run", () => {
  it("imports the domains in the map's order, counts every handled file, and goes past a folder that is gone", async () => {
    const gone = { ...domainFolders(0), pathSource: join(picked, "deleted-folder") };
    const listed = domainFolders(3, { "notes.txt": "", "b.XML": "" });
    mkdirSync(join(listed.pathSource, "sub.xml"));
    const empty = domainFolders(0);
    const config = { "z.example": gone, "a.example": listed, "m.example": empty };
    const { progress, show } = recordProgress();

    const failures = await new DmarcImport(show).processDmarc(config);

    expect(progress).toEqual([
      ["a.example", 0, 5], ["a.example", 1, 5], ["a.example", 2, 5], ["a.example", 3, 5], ["a.example", 4, 5], ["a.example", 5, 5],
      ["m.example", 0, 0],
    ]);
    const lines = runLines();
    expect(lines[0]).toBe("[processDmarc] begins");
    expect(lines[1]).toMatch(/^\[processDmarc\] .*z\.example.*deleted-folder/);
    expect(lines.slice(2)).toEqual(["[processDmarc] finished (5 reports)"]);
    expect(sent.logLines().find((line) => line.message.includes("z.example"))?.level).toBe(4);
    expect(failures).toEqual([{ domain: "z.example", reason: expect.stringContaining("deleted-folder") }]);
    expect(files(listed.pathSource)).toEqual(["b.XML", "notes.txt", "sub.xml"]);
    expect(files(listed.pathProcessed)).toHaveLength(3);
  });

  it("stops before the next file when aborted, once the file under way is stored and moved", async () => {
    const first = domainFolders(3);
    const empty = domainFolders(0);
    const last = domainFolders(2);
    const dmarcImport = new DmarcImport(() => undefined);
    let aborted: Promise<void> | undefined;
    const linesWhenAborted: string[] = [];
    onLogLine = (message) => {
      if (aborted || !message.startsWith("[doExecOne] loaded")) return;
      aborted = dmarcImport.abortImport().then(() => void linesWhenAborted.push(...messages()));
    };

    await dmarcImport.processDmarc({ "first.example": first, "empty.example": empty, "last.example": last });
    await aborted;

    const [moved] = files(first.pathProcessed);
    expect(files(first.pathSource)).toHaveLength(2);
    // The poll sees no gap between two domains: it returns once every domain has stopped.
    expect(linesWhenAborted.filter((line) => line === "[processDmarc] aborting!")).toHaveLength(2);
    expect(linesWhenAborted).toContain(`[doExecOne] ${moved} processed`);
    expect(files(last.pathSource)).toHaveLength(2);
    expect(runLines()).toEqual([
      "[processDmarc] begins",
      "[processDmarc] aborting!",
      "[processDmarc] aborting!",
      "[processDmarc] finished (1 reports)",
    ]);
    // Once set, the abort stays: the next run of the same page handles no file either.
    await dmarcImport.processDmarc({ "last.example": last });
    expect(files(last.pathSource)).toHaveLength(2);
  });

  it("names a folder never picked, source or processed, so the user can pick it again; the reports stay where they are", async () => {
    const unpicked = mkdtempSync(join(host.home, "unpicked-"));
    const unpickedSource = { ...domainFolders(0), pathSource: join(unpicked, "in") };
    mkdirSync(unpickedSource.pathSource);
    writeFileSync(join(unpickedSource.pathSource, "lone.xml"), reportXml({ org: "org.example", reportId: "unpicked-source" }));
    const unpickedProcessed = { ...domainFolders(2), pathProcessed: join(unpicked, "done") };
    mkdirSync(unpickedProcessed.pathProcessed);
    const config = { "in.example": unpickedSource, "done.example": unpickedProcessed };

    const failures = await new DmarcImport(() => undefined).processDmarc(config);

    expect(failures).toEqual([
      { domain: "in.example", reason: `forbidden path: ${unpickedSource.pathSource}`, refusedFolder: unpickedSource.pathSource },
      { domain: "done.example", reason: expect.stringContaining("forbidden path: "), refusedFolder: unpickedProcessed.pathProcessed },
    ]);
    expect(files(unpickedSource.pathSource)).toEqual(["lone.xml"]);
    expect(files(unpickedProcessed.pathSource)).toHaveLength(2);
    expect(files(unpickedProcessed.pathProcessed)).toEqual([]);
  });

  it("runs a second page's import only after the first has ended, so that every report is stored once", async () => {
    const domains = { "a.example": domainFolders(20), "b.example": domainFolders(20) };
    const ids = Array.from({ length: 40 }, (_, n) => `import-${reportNumber - n}`);

    await Promise.all([new DmarcImport(() => undefined).processDmarc(domains), new DmarcImport(() => undefined).processDmarc(domains)]);

    expect(await storedIds(ids)).toEqual([...ids].sort());
    expect(files(domains["a.example"].pathProcessed)).toHaveLength(20);
    expect(files(domains["b.example"].pathProcessed)).toHaveLength(20);
    expect(runLines()).toEqual([
      "[processDmarc] waits for the import under way to end",
      "[processDmarc] begins",
      "[processDmarc] finished (40 reports)",
      "[processDmarc] begins",
      "[processDmarc] finished (0 reports)",
    ]);
  });
});
